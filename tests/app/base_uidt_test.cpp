// The built-in interface definition as the program holds it: the file
// app/base_uidt.zfet byte for byte, CR LF line ends included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/uidt.h"

namespace zfet::app {
namespace {

// Widens the file's bytes to UTF-16 units to compare them with BASE_UIDT, then checks size, line
// ends, start and tail against fixed values, so the same edit to both still fails.
TEST(BaseUidt, IsTheFileAsWrittenWithItsCrLfLineEnds) {
    const char* data = std::getenv("ZFET_TEST_DATA");
    ASSERT_NE(data, nullptr);
    // Binary mode keeps a platform's text translation from turning CR LF into LF.
    std::ifstream in(std::string(data) + "/../../app/base_uidt.zfet", std::ios::binary);
    ASSERT_TRUE(in);
    std::string file(std::istreambuf_iterator<char>(in), {});
    std::u16string text(BASE_UIDT);
    EXPECT_EQ(text, std::u16string(file.begin(), file.end()));

    EXPECT_EQ(text.size(), 2251u);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            // For a CR at the very end, index size() reads the terminating null, so the check
            // fails.
            EXPECT_EQ(text[i + 1], u'\n') << "a CR alone at " << i;
        } else if (text[i] == u'\n') {
            EXPECT_EQ(text[i - 1], u'\r') << "a LF alone at " << i;
            ++lines;
        }
    }
    EXPECT_EQ(lines, 81u);
    EXPECT_EQ(text.substr(0, 9), u"result;\r\n");
    // 124 is the length of the expected tail: 2 + 34 + 4 + 80 + 4 units.
    EXPECT_EQ(
        text.substr(text.size() - 124),
        u"\r\nhigher_period =  TimerPeriod + 25;\r\n\r\n"
        u"minimum_size  = {6a, 100+h2+h3+h4+h5 + 100}; # smallest w, h: 100 for the editor\r\n\r\n");
}

} // namespace
} // namespace zfet::app
