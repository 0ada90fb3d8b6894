/*
 * Encodes LZMA symbols chosen one by one and, alongside the stream, keeps the bytes a decoder
 * should produce from them. Each symbol method turns its choice into modelled or direct bits,
 * which narrow low_ and range_; normalise and shift_low then move finished bytes to the stream.
 * The probabilities, state_ and reps_ must change exactly as a decoder's do, so the order of bits
 * within a symbol is fixed. After each symbol a mark records the output and input positions
 * reached, and finish flushes what is still held back.
 */
#include "tests/lzma/stream_writer.h"

#include <bit>
#include <stdexcept>

namespace lzmatest {

namespace {
constexpr std::uint32_t top = 1u << 24;
constexpr unsigned model_bits = 11;
constexpr unsigned move_bits = 5;
}  // namespace

// 1024 is half of 2^11, so both values of a bit start out equally likely.
StreamWriter::LengthModel::LengthModel()
{
    low.fill(1024);
    mid.fill(1024);
    high.fill(1024);
}

StreamWriter::StreamWriter(unsigned lc, unsigned lp, unsigned pb)
    : lc_(lc), lp_(lp), pb_(pb), literal_probs_(std::size_t{0x300} << (lc + lp), 1024)
{
    for (auto* table : {&is_match_, &is_rep0_long_}) {
        table->fill(1024);
    }
    for (auto* table : {&is_rep_, &is_rep_g0_, &is_rep_g1_, &is_rep_g2_}) {
        table->fill(1024);
    }
    pos_slot_.fill(1024);
    spec_pos_.fill(1024);
    align_.fill(1024);
}

void StreamWriter::shift_low()
{
    // A top byte of FF without a carry cannot be written yet, as a later carry would turn it into
    // 00; it is only counted. Otherwise the cached byte and the counted FFs go out with the carry
    // added. With low_ 0x123456789 and 4F cached, 50 is written, each waiting FF becomes 00, 23 is
    // cached and low_ becomes 0x45678900.
    if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
        const auto carry = static_cast<std::uint8_t>(low_ >> 32);
        std::uint8_t pending = cache_;
        do {
            stream_.push_back(static_cast<std::uint8_t>(pending + carry));
            pending = 0xFF;
        } while (--cache_size_ != 0);
        cache_ = static_cast<std::uint8_t>(static_cast<std::uint32_t>(low_) >> 24);
    }
    ++cache_size_;
    low_ = static_cast<std::uint32_t>(static_cast<std::uint32_t>(low_) << 8);
}

// The decoder normalises before each bit and once after the last symbol; the
// encoder's normalisation after each bit is the same event, one byte each.
void StreamWriter::normalise()
{
    // One shift is enough. Adaptation keeps probabilities within 31 to 2017 of 2048, so a bit
    // leaves a range of at least 2^16, and eight more bits bring it back to 2^24 or above.
    last_bit_normalised_ = range_ < top;
    if (last_bit_normalised_) {
        range_ <<= 8;
        shift_low();
        ++normalisations_;
    }
}

void StreamWriter::bit(Prob& prob, unsigned value)
{
    // The lower part of the range stands for 0 and the upper part for 1. From 1024, a 0 moves the
    // probability to 1056 and a 1 moves it to 992.
    const std::uint32_t bound = (range_ >> model_bits) * prob;
    if (value == 0) {
        range_ = bound;
        prob = static_cast<Prob>(prob + (((1u << model_bits) - prob) >> move_bits));
    } else {
        low_ += bound;
        range_ -= bound;
        prob = static_cast<Prob>(prob - (prob >> move_bits));
    }
    normalise();
}

// Writes the bits highest first at even odds, halving the range each time without a probability to
// adapt.
void StreamWriter::direct_bits(std::uint32_t value, unsigned count)
{
    while (count-- > 0) {
        range_ >>= 1;
        if ((value >> count) & 1) {
            low_ += range_;
        }
        normalise();
    }
}

void StreamWriter::tree(Prob* probs, unsigned bits, std::uint32_t value)
{
    // m is the path so far behind a leading 1, so entry 0 stays unused. Three bits of value 5 use
    // entries 1, 3 and 6.
    unsigned m = 1;
    while (bits-- > 0) {
        const unsigned b = (value >> bits) & 1;
        bit(probs[m], b);
        m = (m << 1) | b;
    }
}

void StreamWriter::reverse_tree(Prob* probs, unsigned bits, std::uint32_t value)
{
    // Same numbering as in tree, but the lowest bit goes first: value 6 in three bits uses entries
    // 1, 2 and 5.
    unsigned m = 1;
    for (unsigned i = 0; i < bits; ++i) {
        const unsigned b = (value >> i) & 1;
        bit(probs[m], b);
        m = (m << 1) | b;
    }
}

void StreamWriter::length(LengthModel& model, std::uint32_t len, unsigned pos_state)
{
    if (len < 2 || len > 273) {
        throw std::invalid_argument("match length outside 2..273");
    }
    // Lengths 2 to 9 use low, 10 to 17 mid and 18 to 273 high, where 273 becomes 255, the largest
    // value eight bits hold.
    const std::uint32_t value = len - 2;
    if (value < 8) {
        bit(model.choice, 0);
        tree(&model.low[pos_state * 8], 3, value);
    } else if (value < 16) {
        bit(model.choice, 1);
        bit(model.choice2, 0);
        tree(&model.mid[pos_state * 8], 3, value - 8);
    } else {
        bit(model.choice, 1);
        bit(model.choice2, 1);
        tree(model.high.data(), 8, value - 16);
    }
}

// Takes the distance less one. Value 5999 has top bit 12 and a 0 below it, so the slot is 24 with
// 11 footer bits and base 4096. The remaining 1903 splits into 118 as seven direct bits and 15
// through the align tree.
void StreamWriter::distance(std::uint32_t value, std::uint32_t len)
{
    // Lengths 2, 3 and 4 each have their own slot tree; 5 and above share the fourth.
    const unsigned length_state = len - 2 < 3 ? len - 2 : 3;
    unsigned slot = value;
    if (value >= 4) {
        const unsigned top_bit = 31 - static_cast<unsigned>(std::countl_zero(value));
        slot = 2 * top_bit + ((value >> (top_bit - 1)) & 1);
    }
    tree(&pos_slot_[length_state * 64], 6, slot);
    if (slot < 4) {
        return;
    }
    const unsigned footer_bits = (slot >> 1) - 1;
    const std::uint32_t base = (2u | (slot & 1)) << footer_bits;
    const std::uint32_t reduced = value - base;
    if (slot < 14) {
        // The decoder's tree for this slot starts base - slot - 1 entries into
        // the table, and tree indices start at 1.
        unsigned m = 1;
        for (unsigned i = 0; i < footer_bits; ++i) {
            const unsigned b = (reduced >> i) & 1;
            bit(spec_pos_[base - slot - 1 + m], b);
            m = (m << 1) | b;
        }
    } else {
        direct_bits(reduced >> 4, footer_bits - 4);
        reverse_tree(align_.data(), 4, reduced & 15);
    }
}

// Goes byte by byte because a match may overlap its own output: distance 1 repeats the last byte.
// A source before the start yields a zero and clears output_valid_, yet the output still grows to
// the full length.
void StreamWriter::copy(std::uint32_t dist, std::uint32_t len)
{
    for (std::uint32_t i = 0; i < len; ++i) {
        if (dist <= output_.size()) {
            output_.push_back(output_[output_.size() - dist]);
        } else {
            output_valid_ = false;
            output_.push_back(0);
        }
    }
}

void StreamWriter::mark()
{
    marks_.push_back({output_.size(), input_needed(), last_bit_normalised_});
}

void StreamWriter::literal(std::uint8_t byte)
{
    bit(is_match_[state_ * 16 + pos_state()], 0);
    const std::uint32_t position = static_cast<std::uint32_t>(output_.size());
    const unsigned previous = output_.empty() ? 0 : output_.back();
    // The set is chosen by the low lp bits of the position and the top lc bits of the previous
    // byte. With lc 1 and lp 2, position 5 after 0x80 gives (1 << 1) + 1 = 3, offset 0x900.
    Prob* probs = &literal_probs_[0x300 * (((position & ((1u << lp_) - 1)) << lc_) + (previous >> (8 - lc_)))];
    if (state_ < 7) {
        tree(probs, 8, byte);
    } else {
        // After a match the literal is coded against the byte at the latest distance.
        unsigned match_byte = reps_[0] <= output_.size() ? output_[output_.size() - reps_[0]] : 0;
        // Stays 0x100 while the coded bits agree with the match byte. The first difference makes
        // it 0, and the remaining bits use the plain tree entries.
        unsigned offs = 0x100;
        unsigned symbol = 1;
        for (int i = 7; i >= 0; --i) {
            const unsigned b = (byte >> i) & 1;
            match_byte <<= 1;
            const unsigned match_bit = match_byte & offs;
            bit(probs[offs + match_bit + symbol], b);
            symbol = (symbol << 1) | b;
            offs &= b ? match_bit : ~match_bit;
        }
    }
    // States 7 to 11 all drop to 4, 5 or 6 here, so only the first literal after a match takes the
    // branch against the match byte.
    state_ = state_ < 4 ? 0 : (state_ < 10 ? state_ - 3 : state_ - 6);
    output_.push_back(byte);
    mark();
}

void StreamWriter::literals(const Bytes& bytes)
{
    for (std::uint8_t b : bytes) {
        literal(b);
    }
}

void StreamWriter::match(std::uint32_t dist, std::uint32_t len)
{
    // Distance 0 would wrap to 0xFFFFFFFF below, which is the value that marks the end.
    if (dist == 0) {
        throw std::invalid_argument("distances count from 1");
    }
    bit(is_match_[state_ * 16 + pos_state()], 1);
    bit(is_rep_[state_], 0);
    length(match_length_, len, pos_state());
    distance(dist - 1, len);
    reps_ = {dist, reps_[0], reps_[1], reps_[2]};
    state_ = state_ < 7 ? 7 : 10;
    copy(dist, len);
    mark();
}

void StreamWriter::rep_match(unsigned index, std::uint32_t len)
{
    const unsigned ps = pos_state();
    bit(is_match_[state_ * 16 + ps], 1);
    bit(is_rep_[state_], 1);
    if (index == 0) {
        bit(is_rep_g0_[state_], 0);
        bit(is_rep0_long_[state_ * 16 + ps], 1);
    } else {
        bit(is_rep_g0_[state_], 1);
        if (index == 1) {
            bit(is_rep_g1_[state_], 0);
        } else {
            bit(is_rep_g1_[state_], 1);
            bit(is_rep_g2_[state_], index == 3 ? 1 : 0);
        }
    }
    // The chosen distance moves to the front and the ones before it step back: index 2 turns a, b,
    // c, d into c, a, b, d.
    const std::uint32_t dist = reps_[index];
    for (unsigned i = index; i > 0; --i) {
        reps_[i] = reps_[i - 1];
    }
    reps_[0] = dist;
    length(rep_length_, len, ps);
    state_ = state_ < 7 ? 8 : 11;
    copy(dist, len);
    mark();
}

// Copies one byte from the latest distance. No length is coded and the order of reps_ stays as it
// is.
void StreamWriter::short_rep()
{
    const unsigned ps = pos_state();
    bit(is_match_[state_ * 16 + ps], 1);
    bit(is_rep_[state_], 1);
    bit(is_rep_g0_[state_], 0);
    bit(is_rep0_long_[state_ * 16 + ps], 0);
    state_ = state_ < 7 ? 9 : 11;
    copy(reps_[0], 1);
    mark();
}

// Coded like a match with the highest distance value, but nothing is copied and state_ and reps_
// stay unchanged, so the mark repeats the output size reached before.
void StreamWriter::end_marker(std::uint32_t len)
{
    bit(is_match_[state_ * 16 + pos_state()], 1);
    bit(is_rep_[state_], 0);
    length(match_length_, len, pos_state());
    distance(0xFFFFFFFF, len);
    mark();
}

Bytes StreamWriter::finish(std::uint32_t code_offset)
{
    if (code_offset >= range_) {
        throw std::invalid_argument("code offset must lie below the range");
    }
    // Any code from low_ up to, but not including, low_ + range_ decodes to the same symbols, so
    // the offset only sets what is left in the decoder's code at the end; 0 leaves zero.
    low_ += code_offset;
    // Five shifts push out the cached byte with any waiting FFs, and the four bytes of low_.
    for (int i = 0; i < 5; ++i) {
        shift_low();
    }
    return stream_;
}

}  // namespace lzmatest
