// Cutting the protocol's messages out of the byte stream.
#include "cli/lsp_protocol.h"

#include <algorithm>
#include <cctype>

namespace zfet::lsp {

namespace {

// Lower case is enough because same_letters folds both sides; the 14 characters also set the
// 13-byte tail that pass_over_to_header keeps.
constexpr std::string_view LENGTH = "content-length";

bool same_letters(std::string_view a, std::string_view b) {
    // The cast to unsigned char is needed because std::tolower is undefined for most negative
    // values, which a plain char above 0x7F may be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Header lines are cut at the line feed alone, so the carriage return before it is still there
    // and goes here.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Where the header block ends (after its empty line) and where its lines
// stop; npos while it is not whole. A lone line feed ends a line too.
std::size_t header_end(const std::string& b, std::size_t* lines_end) {
    // With "A: 1\r\n\r\n" the first line feed is at 5, and a carriage return and line feed follow
    // at 6 and 7, so lines_end becomes 5 and the result is 8, the body's first byte.
    for (std::size_t i = b.find('\n'); i != b.npos; i = b.find('\n', i + 1)) {
        std::size_t next = i + 1;
        if (next < b.size() && b[next] == '\n') {
            *lines_end = i;
            return next + 1;
        }
        if (next + 1 < b.size() && b[next] == '\r' && b[next + 1] == '\n') {
            *lines_end = i;
            return next + 2;
        }
    }
    return b.npos;
}

} // namespace

std::string frame(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

void MessageReader::pass_over_to_header() {
    for (std::size_t i = 0; i + LENGTH.size() <= buffer_.size(); ++i) {
        if (same_letters(std::string_view(buffer_).substr(i, LENGTH.size()), LENGTH)) {
            buffer_.erase(0, i);
            skipping_ = false;
            return;
        }
    }
    // No header name was found: up to 13 bytes stay, one fewer than the name has, since a name
    // split between two feeds may have begun in them.
    std::size_t keep = std::min(buffer_.size(), LENGTH.size() - 1);
    buffer_.erase(0, buffer_.size() - keep);
}

std::optional<MessageReader::Item> MessageReader::next() {
    if (skipping_) pass_over_to_header();
    if (skipping_) return std::nullopt;
    // Blank lines between messages are no header.
    std::size_t blank = 0;
    while (blank < buffer_.size() && (buffer_[blank] == '\r' || buffer_[blank] == '\n'))
        ++blank;
    buffer_.erase(0, blank);
    if (buffer_.empty()) return std::nullopt;

    auto fault = [&](std::string why) {
        skipping_ = true;
        return Item{true, std::move(why)};
    };
    std::size_t lines_end = 0;
    std::size_t end = header_end(buffer_, &lines_end);
    if (end == buffer_.npos) {
        if (buffer_.size() <= MAX_HEADER) return std::nullopt;
        // Without dropping a byte, skipping could stop at this same header and report the same
        // fault on each call.
        buffer_.erase(0, 1);
        return fault("a header without its end");
    }
    if (end > MAX_HEADER) {
        // A header may follow the bytes that are none.
        buffer_.erase(0, 1);
        return fault("a header longer than " + std::to_string(MAX_HEADER) + " bytes");
    }

    std::optional<std::size_t> length;
    std::string_view header(buffer_.data(), lines_end);
    for (std::size_t from = 0; from <= header.size();) {
        std::size_t eol = header.find('\n', from);
        std::string_view line = header.substr(from, eol == header.npos ? header.npos : eol - from);
        from = eol == header.npos ? header.size() + 1 : eol + 1;
        std::size_t colon = line.find(':');
        if (colon == line.npos || !same_letters(trimmed(line.substr(0, colon)), LENGTH)) continue;
        std::string_view value = trimmed(line.substr(colon + 1));
        std::size_t n = 0;
        // Twelve digits at most keep n far below the range of a 64-bit std::size_t, so the sum
        // below cannot wrap.
        bool number = !value.empty() && value.size() <= 12;
        for (char c : value) {
            number = number && c >= '0' && c <= '9';
            if (number) n = n * 10 + std::size_t(c - '0');
        }
        if (!number || n > MAX_BODY) {
            buffer_.erase(0, end);
            return fault("a Content-Length that is no length: " + std::string(value));
        }
        // The loop goes on, so a later Content-Length line replaces an earlier one.
        length = n;
    }
    if (!length) {
        buffer_.erase(0, end);
        return fault("a header without Content-Length");
    }
    // The buffer is left whole: the header is read again on the next call, until the body has
    // arrived.
    if (buffer_.size() - end < *length) return std::nullopt;
    Item item{false, buffer_.substr(end, *length)};
    buffer_.erase(0, end + *length);
    return item;
}

} // namespace zfet::lsp
