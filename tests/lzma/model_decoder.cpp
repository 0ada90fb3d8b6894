#include "tests/lzma/model_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>
#include <vector>

namespace lzmatest {

namespace {

using Prob = std::uint16_t;
constexpr Prob half = 1024;
constexpr std::uint32_t top = 1u << 24;
constexpr std::uint32_t end_marker_value = 0xFFFFFFFF;

// Thrown by the range decoder when it needs a byte and none is left.
struct InputExhausted {};

class RangeDecoder {
public:
    RangeDecoder(const std::uint8_t* in, std::size_t size) : in_(in), size_(size) {}

    // The five start bytes; the first is taken but not tested.
    void start()
    {
        for (int i = 0; i < 5; ++i) {
            code_ = (code_ << 8) | next_byte();
        }
    }

    unsigned bit(Prob& p)
    {
        normalise();
        const std::uint32_t bound = (range_ >> 11) * p;
        if (code_ < bound) {
            range_ = bound;
            p = static_cast<Prob>(p + ((2048 - p) >> 5));
            return 0;
        }
        range_ -= bound;
        code_ -= bound;
        p = static_cast<Prob>(p - (p >> 5));
        return 1;
    }

    // The bit is 1 when the code lies in the range's upper half. Written as
    // the format defines it, subtract and restore on a borrow, since that
    // also fixes the bit for a code at or above the range (start bytes 1 to 4
    // all 0xFF), where a plain comparison would give another one.
    std::uint32_t direct_bits(unsigned count)
    {
        std::uint32_t value = 0;
        while (count-- > 0) {
            normalise();
            range_ >>= 1;
            code_ -= range_;
            const bool borrow = (code_ >> 31) != 0;
            if (borrow) {
                code_ += range_;
            }
            value = (value << 1) | (borrow ? 0u : 1u);
        }
        return value;
    }

    void normalise()
    {
        if (range_ < top) {
            range_ <<= 8;
            code_ = (code_ << 8) | next_byte();
        }
    }

    std::size_t taken() const { return next_; }

private:
    // Tested before the read, so nothing at or past the end is touched.
    std::uint8_t next_byte()
    {
        if (next_ == size_) {
            throw InputExhausted{};
        }
        return in_[next_++];
    }

    const std::uint8_t* in_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::uint32_t range_ = 0xFFFFFFFF;
    std::uint32_t code_ = 0;
};

template <typename T>
void fill_half(T& table)
{
    if constexpr (std::is_same_v<T, Prob>) {
        table = half;
    } else {
        for (auto& entry : table) {
            fill_half(entry);
        }
    }
}

// Most significant bit first; PROBS indexed from 1.
template <std::size_t N>
std::uint32_t tree(RangeDecoder& rc, std::array<Prob, N>& probs, unsigned bits)
{
    std::uint32_t m = 1;
    for (unsigned i = 0; i < bits; ++i) {
        m = (m << 1) | rc.bit(probs[m]);
    }
    return m - (1u << bits);
}

// Least significant bit first; PROBS indexed from 1.
template <std::size_t N>
std::uint32_t reverse_tree(RangeDecoder& rc, std::array<Prob, N>& probs, unsigned bits)
{
    std::uint32_t m = 1;
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i) {
        const unsigned b = rc.bit(probs[m]);
        m = (m << 1) | b;
        value |= b << i;
    }
    return value;
}

struct LengthCoder {
    Prob choice, choice2;
    std::array<std::array<Prob, 8>, 16> low, mid;  // by pos state
    std::array<Prob, 256> high;

    LengthCoder()
    {
        fill_half(choice);
        fill_half(choice2);
        fill_half(low);
        fill_half(mid);
        fill_half(high);
    }

    // 2 to 273.
    std::uint32_t decode(RangeDecoder& rc, unsigned pos_state)
    {
        if (rc.bit(choice) == 0) {
            return 2 + tree(rc, low[pos_state], 3);
        }
        if (rc.bit(choice2) == 0) {
            return 10 + tree(rc, mid[pos_state], 3);
        }
        return 18 + tree(rc, high, 8);
    }
};

class Model {
public:
    Model(std::uint8_t* out, std::uint32_t out_size, unsigned lc, unsigned lp, unsigned pb, std::vector<Prob>& literal)
        : out_(out), out_size_(out_size), lc_(lc), lp_mask_((1u << lp) - 1), pb_mask_((1u << pb) - 1),
          literal_(literal), literal_set_(std::size_t{1} << (lc + lp), false)
    {
        if (literal_.size() < 0x300 * literal_set_.size()) {
            literal_.resize(0x300 * literal_set_.size());
        }
        fill_half(is_match_);
        fill_half(is_rep0_long_);
        fill_half(is_rep_);
        fill_half(is_rep_g0_);
        fill_half(is_rep_g1_);
        fill_half(is_rep_g2_);
        fill_half(pos_slot_);
        fill_half(footer_);
        fill_half(align_);
    }

    // Returns at the size, at an end marker or at a data error of the
    // stream's own; an exhausted input leaves by InputExhausted.
    ModelStop run(RangeDecoder& rc)
    {
        for (;;) {
            // Before a symbol's first bit, or the final normalisation: either
            // way the one after the previous symbol's last bit.
            after_symbol_ = symbols_ > 0;
            rc.normalise();
            after_symbol_ = false;
            if (end_marker_seen_) {
                return ModelStop::end_marker;
            }
            if (pos_ >= out_size_) {
                return ModelStop::size_reached;
            }
            const std::uint32_t start = pos_;
            if (const std::optional<ModelStop> error = symbol(rc)) {
                return *error;
            }
            ++symbols_;
            before_last_ = start;
        }
    }

    ModelResult result(ModelStop stop, std::size_t input_taken) const
    {
        const bool success = stop == ModelStop::size_reached || stop == ModelStop::end_marker;
        return {success ? ModelVerdict::success : ModelVerdict::data_error,
                stop,
                pos_,
                symbols_,
                before_last_,
                stop == ModelStop::input_exhausted && after_symbol_,
                input_taken};
    }

private:
    // One symbol; a data error other than exhaustion comes back as its stop.
    std::optional<ModelStop> symbol(RangeDecoder& rc)
    {
        const unsigned ps = pos_ & pb_mask_;
        if (rc.bit(is_match_[state_][ps]) == 0) {
            literal(rc);
            return std::nullopt;
        }
        if (rc.bit(is_rep_[state_]) == 0) {
            const std::uint32_t len = match_length_.decode(rc, ps);
            const std::uint32_t value = distance_value(rc, len);
            // Recognised before the distance test, whatever the length.
            if (value == end_marker_value) {
                end_marker_seen_ = true;
                return std::nullopt;
            }
            const std::uint32_t dist = value + 1;
            if (dist > pos_) {
                return ModelStop::distance_too_far;
            }
            reps_ = {dist, reps_[0], reps_[1], reps_[2]};
            state_ = state_ < 7 ? 7 : 10;
            copy(dist, len);
            return std::nullopt;
        }
        if (rc.bit(is_rep_g0_[state_]) == 0) {
            if (rc.bit(is_rep0_long_[state_][ps]) == 0) {
                if (pos_ == 0) {
                    return ModelStop::short_rep_at_start;
                }
                state_ = state_ < 7 ? 9 : 11;
                copy(reps_[0], 1);
                return std::nullopt;
            }
        } else {
            unsigned index = 1;
            if (rc.bit(is_rep_g1_[state_]) != 0) {
                index = rc.bit(is_rep_g2_[state_]) == 0 ? 2 : 3;
            }
            const std::uint32_t dist = reps_[index];
            for (unsigned i = index; i > 0; --i) {
                reps_[i] = reps_[i - 1];
            }
            reps_[0] = dist;
        }
        const std::uint32_t len = rep_length_.decode(rc, ps);
        if (reps_[0] > pos_) {
            return ModelStop::distance_too_far;
        }
        state_ = state_ < 7 ? 8 : 11;
        copy(reps_[0], len);
        return std::nullopt;
    }

    void literal(RangeDecoder& rc)
    {
        const unsigned previous = pos_ > 0 ? out_[pos_ - 1] : 0;
        const std::size_t context = ((pos_ & lp_mask_) << lc_) + (previous >> (8 - lc_));
        Prob* const probs = literal_probs(context);
        unsigned symbol = 1;
        // Right after a match, a repeated match or a short repeat, the bits
        // are coded against the byte at the latest distance until one differs.
        if (state_ >= 7) {
            unsigned match_byte = out_[pos_ - reps_[0]];
            while (symbol < 0x100) {
                const unsigned match_bit = (match_byte >> 7) & 1;
                match_byte <<= 1;
                const unsigned b = rc.bit(probs[((1 + match_bit) << 8) + symbol]);
                symbol = (symbol << 1) | b;
                if (b != match_bit) {
                    break;
                }
            }
        }
        while (symbol < 0x100) {
            symbol = (symbol << 1) | rc.bit(probs[symbol]);
        }
        out_[pos_++] = static_cast<std::uint8_t>(symbol);
        state_ = state_ < 4 ? 0 : (state_ < 10 ? state_ - 3 : state_ - 6);
    }

    // A context's 768 probabilities are set to 1024 on its first literal: the
    // same as setting the whole table at the start, without touching up to
    // 6 MiB for each short input of the fuzz target.
    Prob* literal_probs(std::size_t context)
    {
        Prob* const probs = &literal_[0x300 * context];
        if (!literal_set_[context]) {
            std::fill_n(probs, 0x300, half);
            literal_set_[context] = true;
        }
        return probs;
    }

    std::uint32_t distance_value(RangeDecoder& rc, std::uint32_t len)
    {
        const unsigned len_state = len < 5 ? len - 2 : 3;
        const unsigned slot = tree(rc, pos_slot_[len_state], 6);
        if (slot < 4) {
            return slot;
        }
        const unsigned footer_bits = (slot >> 1) - 1;
        const std::uint32_t base = (2u | (slot & 1)) << footer_bits;
        if (slot < 14) {
            return base + reverse_tree(rc, footer_[slot - 4], footer_bits);
        }
        return base + (rc.direct_bits(footer_bits - 4) << 4) + reverse_tree(rc, align_, 4);
    }

    // Stops at the size; the rest of the length is dropped.
    void copy(std::uint32_t dist, std::uint32_t len)
    {
        for (std::uint32_t i = 0; i < len && pos_ < out_size_; ++i) {
            out_[pos_] = out_[pos_ - dist];
            ++pos_;
        }
    }

    std::uint8_t* out_;
    std::uint32_t out_size_;
    unsigned lc_, lp_mask_, pb_mask_;

    std::uint32_t pos_ = 0;
    unsigned state_ = 0;
    std::array<std::uint32_t, 4> reps_{1, 1, 1, 1};
    bool end_marker_seen_ = false;
    std::size_t symbols_ = 0;
    std::size_t before_last_ = 0;
    bool after_symbol_ = false;

    std::array<std::array<Prob, 16>, 12> is_match_, is_rep0_long_;  // by state and pos state
    std::array<Prob, 12> is_rep_, is_rep_g0_, is_rep_g1_, is_rep_g2_;
    std::array<std::array<Prob, 64>, 4> pos_slot_;  // by length state
    std::array<std::array<Prob, 32>, 10> footer_;   // slots 4 to 13
    std::array<Prob, 16> align_;
    LengthCoder match_length_, rep_length_;
    std::vector<Prob>& literal_;
    std::vector<bool> literal_set_;  // by context
};

}  // namespace

ModelResult model_decode(std::uint8_t* out, std::uint32_t out_size, const std::uint8_t* in, std::size_t in_size,
                         unsigned lc, unsigned lp, unsigned pb)
{
    // The literal table's memory, kept from call to call: a fresh block of up
    // to 6 MiB for each input would cost the fuzz target more than decoding.
    thread_local std::vector<Prob> literal;
    Model model(out, out_size, lc, lp, pb, literal);
    RangeDecoder rc(in, in_size);
    ModelStop stop = ModelStop::input_exhausted;
    try {
        rc.start();
        stop = model.run(rc);
    } catch (const InputExhausted&) {
        stop = ModelStop::input_exhausted;
    }
    return model.result(stop, rc.taken());
}

}  // namespace lzmatest
