// Plain-text tables: a left-aligned first column, right-aligned figures.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// 1234567 as "1,234,567".
std::string grouped(std::uint64_t value);
// VALUE with DIGITS decimals.
std::string fixed(double value, int digits);
// PART / WHOLE as a percentage with two decimals.
std::string percent(std::uint64_t part, std::uint64_t whole);

class Table {
public:
    explicit Table(std::vector<std::string> header) : rows_{std::move(header)} {}
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    void print(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> rows_;  // the header first
};

}  // namespace bench
