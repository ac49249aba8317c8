// Expansion of a description template: the catalogue's description text with
// the parameter value (a wavelength, band or number) filled in.
//
// The template is catalogue data, so it is never handed to printf. This small
// expander gives it printf's meaning for the one thing a template may ask for:
// the first integer conversion (%d or %i, with printf's flags '-', '+', ' ',
// '0', a decimal width and a precision) is replaced by the value, and "%%"
// becomes "%". Every other '%' is literal text: %s, %n, %x, %*d, %ld, a second
// integer conversion and a '%' at the end all stay as written, so no template
// can make the expansion read anything but the one value.
//
// The result block has room for the template's length plus 64 characters; an
// expansion that would be longer (only a width or precision of that order can
// make it so) is cut there.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "descriptionTemplate.h"
#include "kesinfo_internal.h"
#include "kesinfo_utilities.h"

namespace {

// Widths and precisions saturate here: far beyond any result block, and far
// from overflowing the arithmetic below.
constexpr std::size_t saturated = SIZE_MAX / 4;

struct IntConversion {
    bool left = false;  // '-'
    bool plus = false;  // '+'
    bool space = false; // ' '
    bool zero = false;  // '0'
    std::size_t width = 0;
    bool hasPrecision = false;
    std::size_t precision = 0;
    std::size_t length = 0; // characters after the '%', conversion letter included
};

// Reads a run of decimal digits at *p, advancing past it.
std::size_t readCount(const char** p) {
    std::size_t count = 0;
    for (; **p >= '0' && **p <= '9'; ++*p) {
        count = count * 10 + static_cast<std::size_t>(**p - '0');
        if (count > saturated)
            count = saturated;
    }
    return count;
}

// Parses an integer conversion that starts right after a '%'.
bool parseIntConversion(const char* start, IntConversion* conversion) {
    const char* p = start;
    for (;; ++p) {
        if (*p == '-')
            conversion->left = true;
        else if (*p == '+')
            conversion->plus = true;
        else if (*p == ' ')
            conversion->space = true;
        else if (*p == '0')
            conversion->zero = true;
        else
            break;
    }
    conversion->width = readCount(&p);
    if (*p == '.') {
        ++p;
        conversion->hasPrecision = true;
        conversion->precision = readCount(&p);
    }
    if (*p != 'd' && *p != 'i')
        return false;
    conversion->length = static_cast<std::size_t>(p + 1 - start);
    return true;
}

// Appends to a block of fixed capacity, dropping whatever does not fit.
class BoundedText {
  public:
    BoundedText(char* block, std::size_t capacity) : block_(block), capacity_(capacity) {}
    void put(const char* text, std::size_t length) {
        length = clip(length);
        std::memcpy(block_ + used_, text, length);
        used_ += length;
    }
    void repeat(char c, std::size_t count) {
        count = clip(count);
        std::memset(block_ + used_, c, count);
        used_ += count;
    }
    void finish() { block_[used_] = '\0'; }

  private:
    std::size_t clip(std::size_t length) const {
        return length < capacity_ - used_ ? length : capacity_ - used_;
    }
    char* block_;
    std::size_t capacity_;
    std::size_t used_ = 0;
};

// Writes `value` as printf would for the conversion.
void putInt(BoundedText& out, const IntConversion& conversion, int value) {
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[16];
    std::size_t digitCount = 0;
    while (magnitude != 0) {
        digits[sizeof digits - 1 - digitCount++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    // printf writes one zero for the value 0 unless the precision is zero.
    if (digitCount == 0 && !(conversion.hasPrecision && conversion.precision == 0))
        digits[sizeof digits - 1 - digitCount++] = '0';

    char sign = value < 0 ? '-' : conversion.plus ? '+' : conversion.space ? ' ' : '\0';
    std::size_t signLength = sign != '\0' ? 1 : 0;
    std::size_t leadingZeros = conversion.precision > digitCount && conversion.hasPrecision
                                   ? conversion.precision - digitCount
                                   : 0;
    std::size_t content = signLength + leadingZeros + digitCount;
    std::size_t padding = conversion.width > content ? conversion.width - content : 0;
    // The '0' flag pads with zeros after the sign, unless '-' or a precision is given.
    bool zeroPadding = conversion.zero && !conversion.left && !conversion.hasPrecision;

    if (!conversion.left && !zeroPadding)
        out.repeat(' ', padding);
    out.put(&sign, signLength);
    out.repeat('0', leadingZeros + (zeroPadding ? padding : 0));
    out.put(digits + sizeof digits - digitCount, digitCount);
    if (conversion.left)
        out.repeat(' ', padding);
}

// Walks the template as its expansion reads it: `text` for literal text
// ("%%" gives one "%"), `fill` for the one integer conversion, `literal` for a
// "%" that stays as written. The offsets are those of the "%" in the template.
template <typename Text, typename Fill, typename Literal>
void walkTemplate(const char* templ, Text text, Fill fill, Literal literal) {
    bool filled = false;
    const char* p = templ;
    while (*p != '\0') {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            text(p, std::strlen(p));
            break;
        }
        text(p, static_cast<std::size_t>(percent - p));
        std::size_t offset = static_cast<std::size_t>(percent - templ);
        p = percent + 1;
        IntConversion conversion;
        if (*p == '%') {
            text("%", 1);
            ++p;
        } else if (!filled && parseIntConversion(p, &conversion)) {
            fill(conversion, offset);
            filled = true;
            p += conversion.length;
        } else {
            literal(offset);
        }
    }
}

} // namespace

namespace kesinfo {

char* expandDescription(const char* templ, int value) {
    std::size_t capacity = std::strlen(templ) + kesinfo::kDescriptionRoom;
    auto* block = static_cast<char*>(kesinfo::allocateZeroed(capacity + 1, "description"));
    expandDescriptionInto(block, capacity, templ, value);
    return block;
}

void expandDescriptionInto(char* block, std::size_t capacity, const char* templ, int value) {
    BoundedText out(block, capacity);
    walkTemplate(
        templ, [&](const char* text, std::size_t length) { out.put(text, length); },
        [&](const IntConversion& conversion, std::size_t) { putInt(out, conversion, value); },
        [&](std::size_t) { out.put("%", 1); });
    out.finish();
}

TemplateScan scanDescription(const char* templ) {
    TemplateScan scan;
    walkTemplate(
        templ, [](const char*, std::size_t) {},
        [&](const IntConversion&, std::size_t offset) { scan.conversion = offset; },
        [&](std::size_t offset) { scan.literalPercents.push_back(offset); });
    return scan;
}

} // namespace kesinfo
