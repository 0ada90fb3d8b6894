// A symbol-level LZMA stream writer: the standard probability model and range
// encoder, driven one symbol at a time, so that tests can write the streams
// no real encoder writes (a match as the first symbol, a distance one too
// far, an early end marker, a final code other than zero).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lzmatest {

using Bytes = std::vector<std::uint8_t>;

// What the decoder needs after one symbol.
struct SymbolMark {
    std::size_t output;        // bytes produced after the symbol
    std::size_t input;         // input bytes taken after the symbol, its last normalisation included
    bool last_bit_normalised;  // the normalisation after the symbol's last bit takes a byte
};

class StreamWriter {
public:
    StreamWriter(unsigned lc, unsigned lp, unsigned pb);

    void literal(std::uint8_t byte);
    void literals(const Bytes& bytes);
    // DISTANCE counts from 1 (the byte written last); LENGTH 2 to 273.
    void match(std::uint32_t distance, std::uint32_t length);
    // One of the four most recent distances, 0 the latest; LENGTH 2 to 273.
    void rep_match(unsigned index, std::uint32_t length);
    void short_rep();
    // A match with distance value 0xFFFFFFFF; LENGTH is what its length field holds.
    void end_marker(std::uint32_t length = 2);

    // The stream: the range encoder flushed. CODE_OFFSET (below the current
    // range) moves the encoded value inside its interval: the same symbols
    // decode, but the decoder's final code is CODE_OFFSET instead of 0.
    Bytes finish(std::uint32_t code_offset = 0);

    // Output a decoder produces from the symbols written so far. Only
    // meaningful while every distance lay within the output.
    const Bytes& output() const { return output_; }
    bool output_valid() const { return output_valid_; }
    // Input bytes a decoder takes for all symbols written so far.
    std::size_t input_needed() const { return 5 + normalisations_; }
    const std::vector<SymbolMark>& marks() const { return marks_; }
    std::uint32_t range() const { return range_; }

private:
    using Prob = std::uint16_t;
    struct LengthModel {
        Prob choice = 1024, choice2 = 1024;
        std::array<Prob, 16 * 8> low{}, mid{};
        std::array<Prob, 256> high{};
        LengthModel();
    };

    void bit(Prob& prob, unsigned value);
    void direct_bits(std::uint32_t value, unsigned count);
    void normalise();
    void shift_low();
    void tree(Prob* probs, unsigned bits, std::uint32_t value);
    void reverse_tree(Prob* probs, unsigned bits, std::uint32_t value);
    void length(LengthModel& model, std::uint32_t length, unsigned pos_state);
    void distance(std::uint32_t distance_value, std::uint32_t length);
    void copy(std::uint32_t distance, std::uint32_t length);
    void mark();
    unsigned pos_state() const { return static_cast<unsigned>(output_.size()) & ((1u << pb_) - 1); }

    unsigned lc_, lp_, pb_;
    unsigned state_ = 0;
    std::array<std::uint32_t, 4> reps_{1, 1, 1, 1};

    std::array<Prob, 12 * 16> is_match_{}, is_rep0_long_{};
    std::array<Prob, 12> is_rep_{}, is_rep_g0_{}, is_rep_g1_{}, is_rep_g2_{};
    std::array<Prob, 4 * 64> pos_slot_{};
    std::array<Prob, 114> spec_pos_{};
    std::array<Prob, 16> align_{};
    LengthModel match_length_, rep_length_;
    std::vector<Prob> literal_probs_;

    // Range encoder.
    std::uint64_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFF;
    std::uint8_t cache_ = 0;
    std::uint64_t cache_size_ = 1;
    Bytes stream_;
    std::size_t normalisations_ = 0;
    bool last_bit_normalised_ = false;

    Bytes output_;
    bool output_valid_ = true;
    std::vector<SymbolMark> marks_;
};

}  // namespace lzmatest
