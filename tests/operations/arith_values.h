// Test helpers for the numeric operations: a small description of values
// (numbers, bools, wchars, strings, errors, nested tuples) that is pushed on
// the evaluation stack and compared word by word with a result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::test {

// A value described apart from its stack layout. The kind decides which fields count: push writes
// them as words, matches compares words with them, and describe turns them into text for messages.
struct V {
    enum Kind { integer, real, complex, boolean, wchar, string, error, tuple, ratio };
    Kind kind = integer;
    std::int64_t i = 0; // integer, bool, wchar code, error ID
    double re = 0, im = 0;
    double tolerance = 0; // floats and complex parts: 0 means the same bits
    std::u16string text;
    // A tuple's members are descriptions themselves, so nesting needs nothing more; std::vector
    // accepts the still incomplete type here.
    std::vector<V> members;
};

inline V make(V::Kind kind, std::int64_t i = 0, double re = 0, double im = 0, double tol = 0) {
    V v;
    v.kind = kind;
    v.i = i;
    v.re = re;
    v.im = im;
    v.tolerance = tol;
    return v;
}
inline V I(std::int64_t x) {
    return make(V::integer, x);
}
inline V F(double x, double tol = 0) {
    return make(V::real, 0, x, 0, tol);
}
inline V C(double re, double im, double tol = 0) {
    return make(V::complex, 0, re, im, tol);
}
inline V B(bool b) {
    return make(V::boolean, b ? 1 : 0);
}
inline V W(std::int64_t code) {
    return make(V::wchar, code);
}
inline V S(std::u16string s) {
    V v = make(V::string);
    v.text = std::move(s);
    return v;
}
// The ID ends up in the upper 16 bits of the header, and the lower half stays zero.
inline V E(std::int64_t id) {
    return make(V::error, id);
}
inline V T(std::initializer_list<V> members) {
    V v = make(V::tuple);
    v.members = members;
    return v;
}
// Serves as an operand that the operations must refuse; matches fails whenever it is the wanted
// result.
inline V RATIO() {
    return make(V::ratio);
}

// Writes v with its trailer at top; returns the new top.
inline Word* push(Word* top, const V& v) {
    // No case checks for room, so the caller must leave enough words above top.
    switch (v.kind) {
        case V::integer: return push_integer(top, v.i);
        case V::real: return push_float(top, v.re);
        case V::complex: return push_complex(top, v.re, v.im);
        case V::boolean: return push_bool(top, v.i != 0);
        case V::wchar: return push_wchar(top, Word(v.i));
        case V::error:
            // The ID 91 gives the header 0x005B0000. The trailer counts the words of the value
            // without itself, here 1.
            top[0] = Word(v.i) << 16;
            top[1] = trailer_word(1);
            return top + 2;
        case V::ratio:
            top[0] = HDR_RATIO;
            for (int k = 1; k <= 4; ++k)
                top[k] = 0;
            top[5] = trailer_word(5);
            return top + 6;
        case V::string: {
            auto n = Word(v.text.size());
            // The length in the header includes the terminator, which n does not.
            top[0] = HDR_ARRAY | (n + 1);
            top[1] = ELEM_STRING;
            // Rounds n + 1 units up to whole words of two units: "abc" has 4 units and takes 2
            // words. The trailer then lies at top[4], records 4 words, and the new top is top + 5.
            Word data = (n + 2) / 2;
            // Clearing first supplies the terminator, and the padding unit when n is even.
            std::memset(top + 2, 0, data * sizeof(Word));
            std::memcpy(top + 2, v.text.data(), n * sizeof(char16_t));
            top[2 + data] = trailer_word(data + 2);
            return top + data + 3;
        }
        case V::tuple: {
            // Built by hand: packing a single value, or one above an error,
            // would leave it as it is.
            Word* slot = top + 2;
            // push returns the word behind the member's trailer, so stepping back by one lands on
            // the trailer itself.
            for (const V& m : v.members)
                slot = push(slot, m) - 1; // the next member overwrites the trailer
            top[0] = tuple_header(Word(v.members.size()));
            // Counts the members' words without the two leading words, which the trailer adds
            // again. Two error members give 2 here and 4 in the trailer.
            top[1] = Word(slot - (top + 2));
            *slot = trailer_word(top[1] + 2);
            return slot + 1;
        }
    }
    return top;
}

// The text is for messages and not for comparing: to_string prints six decimals, so floats with a
// smaller difference look alike, and strings show just their length.
inline std::string describe(const V& v) {
    switch (v.kind) {
        case V::integer: return "integer " + std::to_string(v.i);
        case V::real: return "float " + std::to_string(v.re);
        case V::complex:
            return "complex (" + std::to_string(v.re) + ", " + std::to_string(v.im) + ")";
        case V::boolean: return v.i ? "true" : "false";
        case V::wchar: return "wchar " + std::to_string(v.i);
        case V::string: return "string of " + std::to_string(v.text.size()) + " units";
        case V::error: return "error " + std::to_string(v.i);
        case V::ratio: return "ratio";
        case V::tuple: {
            std::string s = "(";
            for (std::size_t k = 0; k < v.members.size(); ++k)
                s += (k ? ", " : "") + describe(v.members[k]);
            return s + ")";
        }
    }
    return "?";
}

// NaN is handled first because it equals nothing, itself included. Without a tolerance the bits
// decide, so 0.0 and -0.0 differ while infinities match. With a tolerance an infinity cannot
// match, since inf - inf is NaN.
inline bool same_double(double got, double want, double tol) {
    if (std::isnan(want)) return std::isnan(got);
    if (tol == 0) return std::memcmp(&got, &want, sizeof got) == 0;
    return std::fabs(got - want) <= tol;
}

// Compares the value at p (resolved) with the description.
inline ::testing::AssertionResult matches(Word* p, const V& want) {
    // A pointer is followed first, so a stored value reached through one matches the same
    // description as a plain value.
    Word* v = value_resolve(p);
    auto fail = [&](const char* what) {
        char header[16];
        std::snprintf(header, sizeof header, "0x%08X", v ? *v : 0u);
        return ::testing::AssertionFailure()
               << what << ": expected " << describe(want) << ", header " << header;
    };
    if (v == nullptr) return fail("no value");
    switch (want.kind) {
        case V::integer:
            // The header is tested before the payload, so a value of another kind is not read as
            // an integer.
            if (*v != HDR_INTEGER || value_get_integer(v) != want.i) return fail("integer");
            break;
        case V::real:
            if (*v != HDR_FLOAT || !same_double(value_get_float(v), want.re, want.tolerance))
                return fail("float") << " got " << (*v == HDR_FLOAT ? value_get_float(v) : 0.0);
            break;
        case V::complex:
            if (*v != HDR_COMPLEX || !same_double(complex_real(v), want.re, want.tolerance) ||
                !same_double(complex_imag(v), want.im, want.tolerance))
                return fail("complex")
                       << " got (" << complex_real(v) << ", " << complex_imag(v) << ")";
            break;
        case V::boolean:
            // A bool has no payload; the header alone tells true from false.
            if (*v != (want.i ? HDR_TRUE : HDR_FALSE)) return fail("bool");
            break;
        case V::wchar:
            if (*v != (HDR_WCHAR | Word(want.i))) return fail("wchar");
            break;
        case V::error:
            if (*v != (Word(want.i) << 16)) return fail("error");
            break;
        case V::ratio: return fail("ratio is never a result");
        case V::string:
            // The text is built with its explicit length, so a zero unit inside the string is
            // compared like the others.
            if (!is_string(v) || string_length(v) != want.text.size() ||
                std::u16string(string_chars(v), string_length(v)) != want.text)
                return fail("string");
            break;
        case V::tuple: {
            if (!is_tuple_header(*v) || tuple_count(v) != want.members.size()) return fail("tuple");
            Word* slot = v + 2;
            for (const V& m : want.members) {
                auto r = matches(slot, m);
                // Each level adds its own tuple on the way out, so the message leads from the
                // failing member to the outermost value.
                if (!r) return r << " in " << describe(want);
                slot = value_next(slot);
            }
            // The members must end exactly where the size word says. A wrong size would otherwise
            // go unnoticed, as the members are found through their own headers.
            if (slot != v + 2 + v[1]) return fail("tuple size");
            break;
        }
    }
    return ::testing::AssertionSuccess();
}

// Every test starts from the bottom of a fresh stack.
class StackTest : public ::testing::Test {
  protected:
    // Allocates 4194304 words once for each suite that uses the fixture, not for each test. Tests
    // start at the bottom again and write over what earlier ones left.
    static void SetUpTestSuite() { stack_allocate(std::size_t(1) << 22); }
    Word* base() { return stack_array(); }

    // Pushes the operands, runs op and checks that the result replaced them:
    // it begins at the first operand and its trailer ends the stack.
    ::testing::AssertionResult run(Operation op, std::initializer_list<V> operands, const V& want) {
        Word* top = base();
        for (const V& v : operands)
            top = push(top, v);
        Word* end = op(top);
        // value_back finds the start of the topmost value through its trailer. An operand left
        // below the result, or a wrong trailer, leads to another address and is reported before
        // base() is compared.
        if (value_back(end) != base())
            return ::testing::AssertionFailure() << "result does not begin at the operands";
        return matches(base(), want);
    }
};

} // namespace zfet::test
