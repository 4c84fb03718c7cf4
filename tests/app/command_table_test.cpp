// The command table against the controls it names and the script host that
// finds its commands by name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "app/command_table.h"

namespace zfet::app {
namespace {

TEST(CommandTable, EveryButtonGivesOneCommandAndEveryCommandsButtonIsThere) {
    int buttons = 0;
    for (const ControlInfo& control : CONTROLS) {
        if (!std::string_view(control.name).ends_with("_button")) continue;
        ++buttons;
        int given = 0;
        for (const Command& c : COMMANDS)
            given += c.button != nullptr && std::string_view(c.button) == control.name;
        EXPECT_EQ(given, 1) << control.name;
        ASSERT_TRUE(command_of_button(control.name).has_value()) << control.name;
        EXPECT_EQ(COMMANDS[*command_of_button(control.name)].button, std::string(control.name));
    }
    EXPECT_EQ(buttons, 11);
    for (const Command& c : COMMANDS) {
        if (c.button == nullptr) continue;
        bool there = false;
        for (const ControlInfo& control : CONTROLS)
            there = there || std::string_view(control.name) == c.button;
        EXPECT_TRUE(there) << c.button;
    }
    EXPECT_FALSE(command_of_button("mesg_textfield").has_value());
}

// A script names each command one way: a word of its own, or a family's
// word and a kind (which a text may follow); the family's word is no
// command by itself.
TEST(CommandTable, ScriptNamesAreUniqueAndEachNamedCommandActs) {
    std::set<std::string> names, families;
    for (const Command& c : COMMANDS) {
        if (c.name == nullptr) continue;
        EXPECT_NE(c.action, nullptr) << c.name;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        std::string_view n = c.name;
        std::size_t space = n.find(' ');
        if (space == std::string_view::npos) continue;
        EXPECT_EQ(n.find(' ', space + 1), std::string_view::npos) << c.name;
        families.insert(std::string(n.substr(0, space)));
    }
    for (const std::string& f : families)
        EXPECT_EQ(names.count(f), 0u) << f;
}

} // namespace
} // namespace zfet::app
