// Description templates: the one integer conversion is filled in as printf
// would fill it, and nothing else in the catalogue's text is ever taken as a
// conversion.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "descriptionTemplate.h"

namespace {

// Copies the expansion into a string before releasing it with free, so the tests can compare
// results without owning the block. The returned pointer must not be null.
std::string expanded(const char* templ, int value) {
    char* text = kesinfo::expandDescription(templ, value);
    std::string result = text;
    std::free(text);
    return result;
}

} // namespace

// For templates with a single integer conversion, the result is printf's.
TEST(DescriptionTemplate, SingleIntegerConversionMatchesPrintf) {
    // Each entry is also passed to snprintf as its format with one int argument, so it must hold
    // exactly one int conversion and otherwise only text or "%%"; anything else would be undefined
    // behaviour there. The widths stay small enough that no result reaches the cut at 64 extra
    // characters.
    const char* templates[] = {
        "%d",       "%i",        "Rrs at %d nm", "%5d|",    "%-5d|",  "%05d",    "%+d",
        "% d",      "%+ d",      "%-+6d|",       "%.4d",    "%8.4d",  "%-8.4d|", "%08.4d",
        "%.0d|",    "%5.0d|",    "%0-6d|",       "%+.3d",   "%012d",  "%1d",     "%.1d",
        "a%%b %d",  "%d%%",      "%%%d%%",       "%10.10d", "%- 4d|", "%00006d", "%+05d",
        "%i nm %%", "%-012.3d|", "x%.d|",        "%.02d",   "%3i",    "%-i|",
    };
    // Zero matters for the zero precisions: "%.0d|" then prints no digit at all, only "|". INT_MIN
    // has no positive counterpart in int, so negating it to get its digits would overflow.
    const int values[] = {0, 1, -1, 7, 443, -443, 12345, INT_MAX, INT_MIN};
    for (const char* templ : templates) {
        for (int value : values) {
            char want[256];
            std::snprintf(want, sizeof want, templ, value);
            EXPECT_EQ(expanded(templ, value), want) << "template [" << templ << "] value " << value;
        }
    }
}

// Conversions that would need another argument, a length modifier or an unlisted flag stay as
// written, and the search goes on past them: "%n%d" gives "%n443". Only an exact "%%" shrinks to
// "%", so "%5%" keeps both signs.
TEST(DescriptionTemplate, EverythingButTheFirstIntegerConversionIsLiteral) {
    struct Case {
        const char* templ;
        const char* want;
    } cases[] = {
        {"", ""},
        {"no conversion at all", "no conversion at all"},
        {"%s at %d nm", "%s at 443 nm"},
        {"%n%d", "%n443"},
        {"%d then %d", "443 then %d"},
        {"%i and %i and %d", "443 and %i and %d"},
        {"%x %o %u %c %f %e %g %p %a", "%x %o %u %c %f %e %g %p %a"},
        {"%ld %lld %hd %hhd %zd %jd", "%ld %lld %hd %hhd %zd %jd"},
        {"%*d", "%*d"},
        {"%.*d", "%.*d"},
        {"%1$d", "%1$d"},
        {"%#d", "%#d"},
        {"%'d", "%'d"},
        {"ends with %", "ends with %"},
        {"%", "%"},
        {"%%d", "%d"},
        {"%%%%", "%%"},
        {"%5%", "%5%"},
        {"%-s %d", "%-s 443"},
        {"%s%s%s%s%s%s%s%s%s%s%s%s%n%n%n", "%s%s%s%s%s%s%s%s%s%s%s%s%n%n%n"},
        {"100%% of %d", "100% of 443"},
        {"%d%", "443%"},
        {"%.5", "%.5"},
        {"%05", "%05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expanded(c.templ, 443), c.want) << "template [" << c.templ << "]";
}

// The block has room for the template's length plus 64 characters; a width or
// precision that asks for more is cut there, never written past it.
TEST(DescriptionTemplate, HugeWidthsAndPrecisionsAreCutToTheBlock) {
    // Far too large for an int, so reading the width or precision must cope with overflow as well
    // as with the cut.
    const std::string huge = "99999999999999999999999999";
    // The cut applies to the finished text: "%70d" would give 67 blanks and "443", but 68
    // characters fit, so only the "4" survives. With the huge left-aligned width, the closing "|"
    // is lost too.
    struct Case {
        std::string templ;
        std::string want;
    } cases[] = {
        {"%70d", std::string(67, ' ') + "4"},    // room for 4 + 64 characters
        {"%-70d", "443" + std::string(66, ' ')}, // 5 + 64
        {"%.70d", std::string(67, '0') + "44"},
        {"%070d", std::string(67, '0') + "44"},
        {"a%68db", "a" + std::string(65, ' ') + "443b"}, // exactly 6 + 64 characters
        {"%" + huge + "d", std::string(huge.size() + 2 + 64, ' ')},
        {"%-" + huge + "d|", "443" + std::string(huge.size() + 4 + 64 - 3, ' ')},
        {"%." + huge + "d", std::string(huge.size() + 3 + 64, '0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expanded(c.templ.c_str(), 443), c.want) << "template [" << c.templ << "]";
}

TEST(DescriptionTemplate, LongTemplatesKeepTheirWholeText) {
    // The conversion and "-1" are both two characters long, so the result is as long as the
    // template, 10,004 characters; a fixed-size buffer would show up as lost text.
    std::string templ = std::string(5000, 'a') + " %d " + std::string(5000, 'b');
    std::string want = std::string(5000, 'a') + " -1 " + std::string(5000, 'b');
    EXPECT_EQ(expanded(templ.c_str(), -1), want);
}
