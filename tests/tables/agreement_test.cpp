// The built-in texts against the ID and message lists: every line of the TWSF
// text names an ID of the list with the list's symbol and name, every named
// row has its line, and the TWST text holds exactly the listed messages
// under their names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/api.h"
#include "support/text.h"
#include "tables/ids.h"
#include "tables/tables.h"
#include "tables/texts.h"
#include "values/stack.h"

namespace zfet {
namespace {

std::string narrow(std::u16string_view s) {
    return to_utf8(std::u16string(s).c_str());
}

// The blank-separated fields of each non-empty line.
std::vector<std::vector<std::u16string>> lines_of(std::u16string_view text) {
    std::vector<std::vector<std::u16string>> lines(1);
    std::u16string field;
    auto end_field = [&] {
        if (!field.empty()) lines.back().push_back(field);
        field.clear();
    };
    for (char16_t c : text) {
        if (c == u'\n') {
            end_field();
            lines.emplace_back();
        } else if (c == u' ' || c == u'\t' || c == u'\r') {
            end_field();
        } else {
            field += c;
        }
    }
    end_field();
    std::erase_if(lines, [](const auto& l) { return l.empty(); });
    return lines;
}

class Agreement : public ::testing::Test {
  protected:
    void SetUp() override { engine::start(STACK_MIN_WORDS); }
};

TEST_F(Agreement, NameTextMatchesTheIdRows) {
    std::map<Word, const IdRow*> rows;
    for (const IdRow& row : ID_ROWS) {
        EXPECT_TRUE(rows.emplace(row.id, &row).second) << "ID " << row.id << " listed twice";
        EXPECT_LT(row.id, ID_COUNT);
    }
    std::map<Word, bool> seen;
    for (const auto& line : lines_of(twsf_text())) {
        ASSERT_GE(line.size(), 3u) << narrow(line[0]);
        Word id = Word(std::stoul(narrow(line[0])));
        auto row = rows.find(id);
        ASSERT_NE(row, rows.end()) << "the TWSF text names ID " << id << ", which has no row";
        EXPECT_EQ(narrow(line[1]), narrow(row->second->symbol)) << "ID " << id;
        EXPECT_EQ(narrow(line[2]), row->second->name) << "ID " << id;
        seen[id] = true;
    }
    for (const IdRow& row : ID_ROWS) {
        bool named = row.symbol[0] != 0;
        EXPECT_EQ(seen.count(row.id) != 0, named) << row.name << " and its TWSF line";
        // What engine start loaded is the row's symbol.
        EXPECT_EQ(narrow(id_name(row.id)), narrow(row.symbol)) << row.name;
        EXPECT_EQ(name_id_valid(row.id), named) << row.name;
    }
}

TEST_F(Agreement, MessageTextMatchesTheMessageRows) {
    std::map<Word, const char*> rows;
    for (const MessageRow& row : MESSAGE_ROWS) {
        EXPECT_TRUE(rows.emplace(row.id, row.name).second) << "message " << row.id;
        EXPECT_TRUE(message_id_valid(row.id));
        EXPECT_NE(message_text(row.id)[0], 0) << row.name << " was not loaded";
    }
    // An entry is a line of two fields, the ID and the name; the message
    // text follows on the next line.
    std::map<Word, bool> seen;
    for (const auto& line : lines_of(twst_text())) {
        if (line.size() != 2 || line[0].find_first_not_of(u"0123456789") != std::u16string::npos)
            continue;
        Word id = Word(std::stoul(narrow(line[0])));
        ASSERT_TRUE(rows.count(id)) << "the TWST text holds message " << id << ", which has no row";
        EXPECT_EQ(narrow(line[1]), rows[id]) << "message " << id;
        seen[id] = true;
    }
    EXPECT_EQ(seen.size(), rows.size());
    for (Word id = 0; id < MESSAGE_COUNT; ++id)
        EXPECT_EQ(message_id_valid(id), rows.count(id) != 0) << "message " << id;
}

} // namespace
} // namespace zfet
