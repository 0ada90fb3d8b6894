#include "console/lp_print.h"

#include "console/console_texts.h"
#include "console/console_write.h"
#include "console/format_number.h"
#include "console/number_field_length.h"
#include "cpu/halt.h"

namespace {

// The longest literal run or field that is written; also the size of the
// field buffer, which is the engine's only storage.
constexpr int32_t field_limit = 256;

[[noreturn]] void fatal_stop()
{
    console_write(msg_lp_print_fatal, msg_lp_print_fatal_length);
    halt_loop();
}

bool is_digit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// Bytes before the first NUL or stop byte, counted no further than one past
// the limit: enough to refuse an over-long run without reading all of it.
int32_t bounded_length(const char* text, char stop)
{
    int32_t length = 0;
    while (length <= field_limit && text[length] != '\0' && text[length] != stop) {
        ++length;
    }
    return length;
}

void fill_blanks(char* bytes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        bytes[i] = ' ';
    }
}

// One conversion specification; nothing carries over to the next '%'.
struct Specification {
    uint32_t left_adjust;
    char pad;
    int32_t width;
};

// Reads the optional items behind '%' in their fixed order ('l', '-', '0',
// width, '.' precision); a byte out of place is the conversion character,
// whose address is returned.
const char* parse_specification(const char* cursor, Specification& spec)
{
    spec = {0, ' ', 0};
    if (*cursor == 'l') {
        ++cursor;
    }
    if (*cursor == '-') {
        spec.left_adjust = 1;
        ++cursor;
    }
    if (*cursor == '0') {
        spec.pad = '0';
        ++cursor;
    }
    // The width wraps modulo 2^32 and is then read as signed.
    uint32_t width = 0;
    while (is_digit(*cursor)) {
        width = width * 10 + static_cast<uint32_t>(*cursor - '0');
        ++cursor;
    }
    spec.width = static_cast<int32_t>(width);
    // The precision is skipped: no conversion uses it.
    if (*cursor == '.') {
        ++cursor;
        while (is_digit(*cursor)) {
            ++cursor;
        }
    }
    return cursor;
}

struct NumberConversion {
    uint32_t base;
    bool is_signed;
    uint32_t upper_case;
};

bool number_conversion(char conversion, NumberConversion& number)
{
    switch (conversion) {
    case 'b':
        number = {2, false, 0};
        return true;
    case 'o':
    case 'O':
        number = {8, false, 0};
        return true;
    case 'd':
    case 'D':
        number = {10, true, 0};
        return true;
    case 'u':
    case 'U':
        number = {10, false, 0};
        return true;
    case 'x':
        number = {16, false, 0};
        return true;
    case 'X':
        number = {16, false, 1};
        return true;
    default:
        return false;
    }
}

void print_number(char* field, const Specification& spec, const NumberConversion& number,
                  uint32_t word)
{
    uint32_t value = word;
    uint32_t negative = 0;
    if (number.is_signed && static_cast<int32_t>(word) < 0) {
        value = 0u - word;
        negative = 1;
    }
    if (number_field_length(value, number.base, negative, spec.width) > field_limit) {
        fatal_stop();
    }
    const int32_t length = format_number(field, value, number.base, negative, spec.width,
                                              spec.left_adjust, static_cast<unsigned char>(spec.pad),
                                              number.upper_case);
    console_write(field, length);
}

void print_character(char* field, const Specification& spec, uint32_t word)
{
    // No width, or a negative one (2^31 or more before the wrap): the
    // character alone.
    const int32_t length = spec.width > 0 ? spec.width : 1;
    if (length > field_limit) {
        fatal_stop();
    }
    fill_blanks(field, length);
    field[spec.left_adjust != 0 ? 0 : length - 1] = static_cast<char>(word & 0xFF);
    console_write(field, length);
}

void print_string(char* field, const Specification& spec, uint32_t word)
{
    // The word is the string's address. 0 counts as an empty string, so a
    // null address prints only the width's blanks and reads nothing.
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(word));
    const int32_t text_length = text != nullptr ? bounded_length(text, '\0') : 0;
    const int32_t length = text_length < spec.width ? spec.width : text_length;
    if (length > field_limit) {
        fatal_stop();
    }
    const int32_t blanks = length - text_length;
    char* cursor = field;
    if (spec.left_adjust == 0) {
        fill_blanks(cursor, blanks);
        cursor += blanks;
    }
    for (int32_t i = 0; i < text_length; ++i) {
        cursor[i] = text[i];
    }
    if (spec.left_adjust != 0) {
        fill_blanks(cursor + text_length, blanks);
    }
    console_write(field, length);
}

}  // namespace

extern "C" void lp_Print(const char* format, const uint32_t* arguments)
{
    char field[field_limit];
    const char* run = format;
    for (;;) {
        // Literal text goes out straight from the format, also when empty.
        const int32_t run_length = bounded_length(run, '%');
        if (run_length > field_limit) {
            fatal_stop();
        }
        console_write(run, run_length);
        const char* stop = run + run_length;
        if (*stop == '\0') {
            console_write(empty_text, 1);
            return;
        }

        Specification spec;
        const char* conversion = parse_specification(stop + 1, spec);
        const char character = *conversion;
        NumberConversion number;
        if (character == '\0') {
            // The format ended inside a conversion: the next pass
            // writes an empty run and closes the format.
            run = conversion;
            continue;
        }
        if (number_conversion(character, number)) {
            print_number(field, spec, number, *arguments++);
        } else if (character == 'c') {
            print_character(field, spec, *arguments++);
        } else if (character == 's') {
            print_string(field, spec, *arguments++);
        } else {
            // Not a conversion: the byte prints itself; flags and width are
            // ignored and no argument word is taken.
            console_write(conversion, 1);
        }
        run = conversion + 1;
    }
}
