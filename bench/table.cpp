/*
 * Formats numbers as text and lays out rows of such text in columns. Table::print needs every row
 * before it can write the first, because a column is as wide as its longest cell.
 */
#include "bench/table.h"

#include <algorithm>
#include <cstdio>

namespace bench {

std::string grouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in 1234567 before the 2
        // (six left) and the 5 (three left).
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string fixed(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string percent(std::uint64_t part, std::uint64_t whole)
{
    return whole == 0 ? "-" : fixed(100.0 * double(part) / double(whole), 2) + "%";
}

void Table::print(std::ostream& out) const
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length; the widths grow to the longest and never shrink.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (const auto& row : rows_) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string pad(widths[i] - row[i].size(), ' ');
            line += i == 0 ? row[i] + pad : "  " + pad + row[i];
        }
        out << "  " << line << '\n';
    }
}

}  // namespace bench
