// The name and message tables and their loaders.
#include "tables/tables.h"

#include <algorithm>
#include <array>

#include "support/text.h"
#include "tables/texts.h"
#include "tables/tokens.h"
#include "values/convert.h"
#include "values/error.h"

namespace zfet {

namespace detail {
char16_t names[NAME_IDS][NAME_LENGTH + 1];
char16_t messages[MESSAGE_IDS][MESSAGE_LENGTH + 1];
} // namespace detail

namespace {

// Which slots a loader has filled: a loaded text may be empty (or begin with a
// 0 unit), so the slot alone does not tell.
bool name_loaded[NAME_IDS];
bool message_loaded[MESSAGE_IDS];

// Finds the next entry number from pos on: a digit run with whitespace (or
// the start of the text) before it and whitespace after it. Sets pos after
// the run and returns true, or sets pos to the end and returns false. A run
// too large for any ID reads as an ID that no table holds.
bool next_entry(std::u16string_view text, std::size_t& pos, Word& id) {
    const std::size_t n = text.size();
    while (pos < n) {
        if (!is_digit(text[pos])) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        Word value = 0;
        while (pos < n && is_digit(text[pos])) {
            value = std::min<Word>(value * 10 + (text[pos] - u'0'), 0x10000000);
            ++pos;
        }
        if ((start == 0 || is_space(text[start - 1])) && pos < n && is_space(text[pos])) {
            id = value;
            return true;
        }
    }
    return false;
}

Word* length_error(Word* out, const char16_t* format, Word id) {
    char16_t number[16];
    *integer_to_text(number, id) = 0;
    const char16_t* args[] = {format, number};
    return error_make(out, 0, args, 2);
}

} // namespace

const char16_t* id_name(Word id) {
    return detail::names[id];
}
const char16_t* message_text(Word id) {
    return detail::messages[id];
}

namespace {

// The IDs that have a symbol, and the message IDs, as sets.
constexpr auto NAMED_IDS = [] {
    std::array<bool, NAME_IDS> named{};
    for (const IdRow& row : ID_ROWS)
        if (row.symbol[0] != 0) named[row.id] = true;
    return named;
}();

constexpr auto MESSAGE_IDS_VALID = [] {
    std::array<bool, MESSAGE_IDS> valid{};
    for (const MessageRow& row : MESSAGE_ROWS)
        valid[row.id] = true;
    return valid;
}();

} // namespace

bool name_id_valid(Word id) {
    return id < NAME_IDS && NAMED_IDS[id];
}

bool message_id_valid(Word id) {
    return id < MESSAGE_IDS && MESSAGE_IDS_VALID[id];
}

void clear_tables() {
    std::fill(&detail::names[0][0], &detail::names[0][0] + sizeof detail::names / 2, u'\0');
    std::fill(&detail::messages[0][0], &detail::messages[0][0] + sizeof detail::messages / 2,
              u'\0');
    std::fill(std::begin(name_loaded), std::end(name_loaded), false);
    std::fill(std::begin(message_loaded), std::end(message_loaded), false);
}

// Each entry: "ID name" on one line, the text from the next line up to [[]].
Word* load_messages(Word* out, std::u16string_view text) {
    static constexpr std::u16string_view TERMINATOR = u"[[]]";
    const std::size_t n = text.size();
    std::size_t pos = 0;
    Word id = 0;
    while (next_entry(text, pos, id)) {
        const bool wanted = message_id_valid(id) && !message_loaded[id];
        // The rest of the number's line is commentary (or, unwanted, skipped).
        while (pos < n && text[pos] != u'\n')
            ++pos;
        if (!wanted) continue;
        if (pos == n) break;
        const std::size_t start = pos + 1;
        std::size_t end = text.find(TERMINATOR, start);
        if (end == std::u16string_view::npos) end = n;
        if (end - start > MESSAGE_LENGTH)
            return length_error(out, u"Error on loading TWST ID %s, text length must be <= 1000.",
                                id);
        char16_t* slot = detail::messages[id];
        std::copy(text.begin() + start, text.begin() + end, slot);
        slot[end - start] = 0;
        message_loaded[id] = true;
        // Resuming inside the terminator is safe: it holds no digits.
        pos = end < n ? end + 1 : n;
    }
    return out;
}

// Each entry: the ID, blanks, then the name up to the next blank.
Word* load_names(Word* out, std::u16string_view text) {
    const std::size_t n = text.size();
    std::size_t pos = 0;
    Word id = 0;
    while (next_entry(text, pos, id)) {
        if (!name_id_valid(id) || name_loaded[id]) continue;
        while (pos < n && is_space(text[pos]))
            ++pos;
        if (pos == n) break;
        const std::size_t start = pos++;
        while (pos < n && !is_space(text[pos]))
            ++pos;
        if (pos - start > NAME_LENGTH)
            return length_error(out, u"Error on loading TWSF ID %s, text length must be <= 100.",
                                id);
        char16_t* slot = detail::names[id];
        std::copy(text.begin() + start, text.begin() + pos, slot);
        slot[pos - start] = 0;
        name_loaded[id] = true;
    }
    return out;
}

Word* load_tables(Word* out) {
    clear_tables();
    Word* end = load_messages(out, twst_text());
    // Only the first failure is reported; the names load regardless.
    Word* names_end = load_names(end == out ? out : nullptr, twsf_text());
    init_token_records();
    return end == out ? names_end : end;
}

} // namespace zfet
