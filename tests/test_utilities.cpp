// The utilities layer: trimming, integer validation, allocation, fault path.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>

#include "child_process.h"
#include "kesinfo_internal.h"
#include "kesinfo_utilities.h"

// One table drives both trimming functions, so they must agree on what counts as white space.
// Blanks inside the text stay: "\nab c\r\n" becomes "ab c".
TEST(Trim, RemovesEveryKindOfWhiteSpaceAtBothEndsOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},           {" \t\n\v\f\r", ""},    {"abc", "abc"},
        {"  abc  ", "abc"}, {"\nab c\r\n", "ab c"}, {"a\tb", "a\tb"},
    };
    for (const Case& c : cases) {
        // The caller owns the copy and releases it with free, also when nothing is left after
        // trimming.
        char* dup = trimBlanksDup(c.in);
        EXPECT_STREQ(dup, c.out) << "dup of [" << c.in << "]";
        std::free(dup);
        // trimBlanks takes a writable pointer, so the literal is first copied into a string. The
        // result is read through the returned pointer, not from the start of the buffer.
        std::string buffer = c.in;
        EXPECT_STREQ(trimBlanks(buffer.data()), c.out) << "in place [" << c.in << "]";
    }
}

// The table is stricter than atoi, which would read "+5", " 5" and "44x". Leading zeros pass, and
// the range is tested one step either side of both int limits.
TEST(IsValidInt, AcceptsDecimalIntegersThatFitAnInt) {
    struct Case {
        const char* text;
        int valid;
    } cases[] = {
        {"0", 1},          {"443", 1},         {"-1", 1},
        {"007", 1},        {"2147483647", 1},  {"-2147483648", 1},
        {"2147483648", 0}, {"-2147483649", 0}, {"99999999999999999999", 0},
        {"", 0},           {"-", 0},           {"+5", 0},
        {" 5", 0},         {"5 ", 0},          {"44x", 0},
        {"4.5", 0},        {"--1", 0},
    };
    // Only zero against non-zero is compared, so any non-zero return counts as valid.
    for (const Case& c : cases)
        EXPECT_EQ(isValidInt(c.text) != 0, c.valid != 0) << "[" << c.text << "]";
    // A null pointer is an invalid integer, not a precondition that callers must rule out.
    EXPECT_EQ(isValidInt(nullptr), 0);
}

// A text of 0 to `longest` characters drawn from `alphabet`.
template <std::size_t N>
std::string randomText(std::mt19937& random, const char (&alphabet)[N], int longest) {
    std::string text;
    // Both bounds are inclusive, so the empty text is drawn too.
    int length = std::uniform_int_distribution<int>(0, longest)(random);
    // N counts the literal's terminating null, so the last usable index is N - 2. With N - 1 a
    // null could land inside the text and cut it short for the readers, which take c_str().
    for (int c = 0; c < length; ++c)
        text += alphabet[std::uniform_int_distribution<std::size_t>(0, N - 2)(random)];
    return text;
}

// The catalogue's integer reader against atoi on random texts built from the
// characters that matter: digits, signs, white space, letters, long runs.
TEST(IntegerOf, GivesWhatAtoiGives) {
    std::mt19937 random(1234);
    // The repeated 0 and 9 raise their share to 3 in 20 each, which favours leading zeros and
    // large values.
    const char alphabet[] = "0123456789-+ \tx.0099";
    for (int i = 0; i < 20000; ++i) {
        std::string text = randomText(random, alphabet, 13);
        // Only texts whose value fits an int: atoi's result is undefined otherwise.
        long long wide = std::strtoll(text.c_str(), nullptr, 10);
        // Thirteen characters can exceed an int but never a long long, so this range test is
        // exact. Skipped texts are not replaced, so fewer than 20000 may be compared.
        if (wide < INT_MIN || wide > INT_MAX)
            continue;
        ASSERT_EQ(kesinfo::integerOf(text.c_str()), std::atoi(text.c_str())) << '"' << text << '"';
    }
    // These are edges that random texts seldom hit: nine against ten digits, both int limits, a
    // bare sign, and "0443", which is decimal 443 and not octal.
    for (const char* text : {"", "-", "0", "-0", "999999999", "-999999999", "1000000000",
                             "2147483647", "-2147483648", "12 ", " 12", "+7", "0443", "4x4"})
        EXPECT_EQ(kesinfo::integerOf(text), std::atoi(text)) << text;
}

// The same for decimals, compared bit for bit (the sign of a zero included).
TEST(DecimalOf, GivesWhatAtofGives) {
    std::mt19937 random(4321);
    const char alphabet[] = "0123456789-+ .eEx9";
    // Comparing bytes tells -0.0 from 0.0, which == would not, and lets "nan" match, which ==
    // would reject.
    auto same = [](const char* text) {
        double fast = kesinfo::decimalOf(text);
        double plain = std::atof(text);
        return std::memcmp(&fast, &plain, sizeof fast) == 0;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = randomText(random, alphabet, 18);
        ASSERT_TRUE(same(text.c_str())) << '"' << text << '"';
    }
    // Fifteen nines fit a double exactly, while sixteen exceed 2^53 and round to 1e16. The
    // hexadecimal, exponent, inf and nan spellings are ones that atof also accepts.
    for (const char* text : {"", "-", "0", "-0", "10", "-10", "999999999999999", "-999999999999999",
                             "9999999999999999", "12345678901234567890", "0x1A", "1e3", "1.5", " 7",
                             "7 ", "inf", "nan"})
        EXPECT_TRUE(same(text)) << text;
}

// Inside the float range the narrowing is the plain conversion, bit for bit;
// beyond it, where the plain conversion is undefined, it is what IEEE
// round-to-nearest gives: FLT_MAX up to the half-way point, infinity from it.
TEST(FloatOf, RoundsAsIeeeAlsoBeyondTheFloatRange) {
    // memcpy reads the bits without breaking the aliasing rules. It copies sizeof u bytes, so
    // unsigned and float must have the same size.
    auto bits = [](float f) {
        unsigned u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    std::mt19937 random(99);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    // The low end goes below 2^-149, the smallest subnormal float, so gradual underflow and
    // rounding to zero are covered as well.
    std::uniform_int_distribution<int> exponent(-160, 127);
    for (int i = 0; i < 20000; ++i) {
        double value = std::ldexp(mantissa(random), exponent(random));
        if (std::fabs(value) > FLT_MAX)
            continue;
        ASSERT_EQ(bits(kesinfo::floatOf(value)), bits(static_cast<float>(value))) << value;
    }
    // FLT_MAX is 2^128 - 2^104 and the next step would be 2^128, so the middle is 2^128 - 2^103. A
    // tie goes to the even neighbour, here 2^128, which a float can only show as infinity.
    const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    struct Case {
        double in;
        float out;
    } cases[] = {
        {FLT_MAX, FLT_MAX},
        {std::nextafter(static_cast<double>(FLT_MAX), HUGE_VAL), FLT_MAX},
        {std::nextafter(halfway, 0.0), FLT_MAX},
        {halfway, HUGE_VALF},
        {1e39, HUGE_VALF},
        {-1e39, -HUGE_VALF},
        {-std::nextafter(halfway, 0.0), -FLT_MAX},
        {HUGE_VAL, HUGE_VALF},
        {DBL_MAX, HUGE_VALF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(kesinfo::floatOf(c.in)), bits(c.out)) << c.in;
    // A NaN is tested by kind, since its bits are not part of what is required.
    EXPECT_TRUE(std::isnan(kesinfo::floatOf(std::nan(""))));
}

TEST(AllocateMemory, ReturnsZeroFilledBlocks) {
    auto* block = static_cast<unsigned char*>(allocateMemory(256, "test"));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(block[i], 0);
    std::free(block);
}

// The request ends the process, so it is made in a child. Half of SIZE_MAX is more than an
// allocator can supply, and the second argument must appear in the message.
TEST(AllocateMemory, ExhaustionEndsTheProcessWithAMessage) {
    ChildResult r = runInChild([] { allocateMemory(SIZE_MAX / 2, "productInfo"); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("-E- could not allocate"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("productInfo"), std::string::npos);
}

// The text is formatted as printf does it and written unchanged, with nothing added before or
// after it.
TEST(Fault, PrintsOnStandardOutputAndExitsWithStatusOne) {
    ChildResult r = runInChild([] { kesinfo::fault("-E- broken %s %d\n", "thing", 7); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "-E- broken thing 7\n");
    EXPECT_EQ(r.err, "");
}

// The missing line feed matters: buffered text reaches the parent only if the exit flushes
// standard output, which exit does and _exit does not.
TEST(Fault, WithoutHookTheProcessExitsThroughExit) {
    ChildResult r = runInChild([] {
        kesinfo::setFaultHook(nullptr);
        kesinfo::fault("message without newline");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "message without newline");
}

namespace {
// A type of its own lets the test catch the hook's exception and no other.
struct Faulted : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void throwingHook(int) {
    throw Faulted("fault");
}
} // namespace

// The order of the output shows that the message is written before the hook runs. Status 0 shows
// that the child then went on to its normal end.
TEST(Fault, AHookMayThrowInsteadOfExiting) {
    ChildResult r = runInChild([] {
        kesinfo::setFaultHook(throwingHook);
        try {
            kesinfo::fault("-E- caught\n");
        } catch (const Faulted&) {
            std::printf("survived\n");
        }
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-E- caught\nsurvived\n");
}

// Eight bytes hold seven characters and the terminator, so "1234567" just fits. The second text
// needs eight characters: the last is dropped, the buffer stays terminated and the result is
// false.
TEST(FormatTo, CutsAndReportsTextThatDoesNotFit) {
    char buffer[8];
    EXPECT_TRUE(kesinfo::formatTo(buffer, sizeof buffer, "%s", "1234567"));
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_FALSE(kesinfo::formatTo(buffer, sizeof buffer, "%s%d", "1234567", 8));
    EXPECT_STREQ(buffer, "1234567");
}
