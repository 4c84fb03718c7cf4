// Test support for the structural, matrix and sequence operations: values
// written in a small literal syntax are pushed onto the evaluation stack, an
// operation is run over them, and its result is described as text that shows
// every kind (1 an integer, 1.0 a float, 'a' a wchar, "a" a string, (1,) a
// tuple of one member).
//
// Literals: integers, floats (with a point or an exponent), complex numbers
// written as a real and an imaginary part "c(1,2)", 'c' characters, "text"
// strings, true, false, and tuples in parentheses; (x) is x itself, as in the
// language, and (x,) is a tuple of one member.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "values/stack.h"
#include "values/value.h"

namespace ztest {

using zfet::Word;

inline void ensure_engine(std::size_t words = 4000000) {
    if (zfet::stack_words() < words) zfet::stack_allocate(words);
    if (zfet::message_text(52)[0] == 0) zfet::load_tables(nullptr);
}

class LiteralReader {
  public:
    explicit LiteralReader(const char* text) : p_(text) {}

    // Pushes the value with its trailer at top and returns the new top.
    Word* push(Word* top) {
        skip();
        if (*p_ == '(') return push_tuple(top);
        if (*p_ == '\'') return push_char(top);
        if (*p_ == '"') return push_string(top);
        if (starts("true")) return zfet::push_bool(top, true);
        if (starts("false")) return zfet::push_bool(top, false);
        if (starts("c(")) return push_complex(top);
        return push_number(top);
    }

  private:
    const char* p_;

    void skip() {
        while (*p_ == ' ')
            ++p_;
    }
    bool starts(const char* word) {
        std::size_t n = std::strlen(word);
        if (std::strncmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }
    double number() {
        skip();
        const char* start = p_;
        while (*p_ == '-' || *p_ == '+' || *p_ == '.' || *p_ == 'e' || (*p_ >= '0' && *p_ <= '9'))
            ++p_;
        double d = 0;
        std::from_chars(start, p_, d);
        return d;
    }
    Word* push_number(Word* top) {
        const char* start = p_;
        bool is_float = false;
        while (*p_ == '-' || *p_ == '.' || *p_ == 'e' || (*p_ >= '0' && *p_ <= '9')) {
            is_float = is_float || *p_ == '.' || *p_ == 'e';
            ++p_;
        }
        if (is_float) {
            double d = 0;
            std::from_chars(start, p_, d);
            return zfet::push_float(top, d);
        }
        std::int64_t i = 0;
        std::from_chars(start, p_, i);
        return zfet::push_integer(top, i);
    }
    Word* push_complex(Word* top) {
        double re = number();
        skip();
        ++p_; // ,
        double im = number();
        skip();
        ++p_; // )
        return zfet::push_complex(top, re, im);
    }
    Word* push_char(Word* top) {
        ++p_;
        Word code = Word(static_cast<unsigned char>(*p_++));
        ++p_;
        return zfet::push_wchar(top, code);
    }
    Word* push_string(Word* top) {
        ++p_;
        auto* units = reinterpret_cast<char16_t*>(top + 2);
        Word n = 0;
        while (*p_ != '"')
            units[n++] = char16_t(static_cast<unsigned char>(*p_++));
        ++p_;
        units[n] = 0;
        units[n + 1] = 0;
        Word size = (n + 2) / 2 + 2;
        top[0] = zfet::HDR_ARRAY | (n + 1);
        top[1] = zfet::ELEM_STRING;
        top[size] = zfet::trailer_word(size);
        return top + size + 1;
    }
    Word* push_tuple(Word* top) {
        ++p_;
        Word* start = top;
        Word n = 0;
        bool comma = false;
        skip();
        while (*p_ != ')') {
            top = push(top);
            ++n;
            skip();
            comma = *p_ == ',';
            if (comma) ++p_;
            skip();
        }
        ++p_;
        if (n == 0) return zfet::push_empty_tuple(top);
        if (n == 1 && !comma) return top;
        // The members follow each other with their trailers: join them.
        Word* read = start;
        std::vector<Word> words;
        for (Word i = 0; i < n; ++i) {
            Word size = zfet::value_size(read);
            words.insert(words.end(), read, read + size);
            read += size + 1;
        }
        start[0] = zfet::tuple_header(n);
        start[1] = Word(words.size());
        std::copy(words.begin(), words.end(), start + 2);
        start[words.size() + 2] = zfet::trailer_word(Word(words.size() + 2));
        return start + words.size() + 3;
    }
};

inline Word* push_literal(Word* top, const char* text) {
    return LiteralReader(text).push(top);
}

inline std::string narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        if (*text >= 32 && *text < 127)
            out += char(*text);
        else
            out += "\\" + std::to_string(unsigned(*text));
    }
    return out;
}

inline std::string float_text(double d) {
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
    std::string s(buffer, end);
    if (s.find_first_of(".ein") == std::string::npos) s += ".0";
    return s;
}

// The value at v as text; pointers are shown as such, never followed, since
// results must be plain values.
inline std::string describe(const Word* v) {
    Word h = *v;
    if (h == 0) return "null";
    switch (zfet::kind_of(h)) {
        case zfet::KIND_ERROR: {
            std::string s = "error";
            Word id = (h >> 16) & 0xFFF;
            if (id != 0) s += " " + std::to_string(id);
            if ((h & 0xFFFF) != 0) s += ": " + narrow(reinterpret_cast<const char16_t*>(v + 1));
            return s;
        }
        case zfet::KIND_WCHAR: {
            Word code = zfet::low_field(h);
            if (code >= 32 && code < 127) return std::string("'") + char(code) + "'";
            return "'\\" + std::to_string(code) + "'";
        }
        case zfet::KIND_BOOL: return h == zfet::HDR_TRUE ? "true" : "false";
        case zfet::KIND_NUMBER:
            if (h == zfet::HDR_INTEGER) return std::to_string(zfet::value_get_integer(v));
            if (h == zfet::HDR_FLOAT) return float_text(zfet::value_get_float(v));
            break;
        case zfet::KIND_PAIR:
            if (h == zfet::HDR_COMPLEX)
                return "c(" + float_text(zfet::complex_real(v)) + "," +
                       float_text(zfet::complex_imag(v)) + ")";
            break;
        case zfet::KIND_ARRAY:
            if (zfet::is_string(v)) {
                std::string s = "\"";
                const char16_t* units = zfet::string_chars(v);
                for (Word i = 0; i < zfet::string_length(v); ++i) {
                    char16_t u[2] = {units[i], 0};
                    s += units[i] == 0 ? std::string("\\0") : narrow(u);
                }
                return s + "\"";
            }
            break;
        case zfet::KIND_TUPLE: {
            Word n = zfet::tuple_count(v);
            std::string s = "(";
            const Word* slot = v + 2;
            for (Word i = 0; i < n; ++i) {
                if (i > 0) s += ", ";
                const Word* member = zfet::is_offset(*slot) ? slot + zfet::low_field(*slot) : slot;
                s += describe(member);
                slot = member + zfet::value_size(member);
            }
            if (slot != v + 2 + v[1]) return "bad tuple size";
            return s + (n == 1 ? ",)" : ")");
        }
        case zfet::KIND_POINTER: return "pointer";
        default: break;
    }
    return "unknown";
}

// Runs op over the operands, pushed in order from a fixed stack position, and
// describes its result. When by_reference is set, the operands are stored
// lower on the stack and the operation receives references to them, as it
// does inside tuples. A result that does not start at the first operand, or
// whose top is not just after its trailer, is reported as a layout fault.
inline std::string run(zfet::Operation op, std::vector<const char*> operands,
                       bool by_reference = false) {
    Word* base = zfet::stack_array() + 16;
    Word* top = base;
    std::vector<Word*> stored;
    if (by_reference) {
        for (const char* text : operands) {
            stored.push_back(top);
            top = push_literal(top, text);
        }
    }
    Word* start = top;
    if (by_reference) {
        for (Word* value : stored)
            top = zfet::write_pointer(top, value);
    } else {
        for (const char* text : operands)
            top = push_literal(top, text);
    }
    Word* result_top = op(top);
    Word size = zfet::value_size(start);
    Word* expected_top = size == 0 ? start + 1 : start + size + 1;
    if (result_top != expected_top)
        return "layout: top is off by " + std::to_string(result_top - expected_top);
    if (size != 0 && start[size] != zfet::trailer_word(size)) return "layout: trailer missing";
    return describe(start);
}

} // namespace ztest
