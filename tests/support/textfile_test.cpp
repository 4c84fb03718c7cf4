// Text files: encoding detection on load, saving in the encoding of the last
// load through a temporary file, the size bound of the evaluation stack, path
// resolution against the base directory, and UTF-8 console output.
#include "support/textfile.h"
#include "values/file_text.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {
namespace {

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 32 && c < 127) {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        }
    }
    return out;
}

class TextFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(stack_allocate(STACK_MIN_WORDS));
        char pattern[] = "/tmp/zfet-textfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        dir += "/";
        set_base_directory(u"");
        set_text_encoding(ENCODING_UTF8);
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        set_base_directory(u"");
        set_text_encoding(ENCODING_UTF8);
    }

    std::string write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    }
    std::string read_file(const std::string& name) {
        std::ifstream in(dir + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    // Loads the file; the string's text, or the error text prefixed "error: ".
    std::string load(const std::string& name) {
        Word* top = load_text_file(wide(dir + name).c_str(), stack_array());
        const Word* v = stack_array();
        EXPECT_EQ(value_back(top), v);
        if (is_error_header(v[0])) return "error: " + narrow(error_text(v));
        EXPECT_TRUE(is_string(v));
        return narrow(std::u16string(string_chars(v), string_length(v)));
    }

    // Pushes the text as a string value and saves it under the name.
    bool save(const std::string& name, const std::u16string& text, std::string* error = nullptr) {
        // The string value of the whole text, which may hold the character 0.
        Word* base = stack_array();
        auto* chars = reinterpret_cast<char16_t*>(base + 2);
        std::copy(text.begin(), text.end(), chars);
        chars[text.size()] = 0;
        Word* top = string_finish(base, chars + text.size());
        top = save_text_file(wide(dir + name).c_str(), top);
        EXPECT_EQ(value_back(top), base);
        if (is_error_header(base[0])) {
            if (error) *error = narrow(error_text(base));
            return false;
        }
        EXPECT_EQ(base[0], HDR_TRUE);
        return true;
    }

    std::vector<std::string> directory_entries() {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(d);
        }
        return names;
    }

    std::string dir;
};

TEST_F(TextFileTest, DetectsTheEncodingByTheFirstBytes) {
    struct Case {
        std::string bytes;
        std::string text;
        int encoding;
    } cases[] = {
        {"", "", ENCODING_UTF8},
        {"a", "a", ENCODING_UTF8},
        {"\xEF\xBB\xBF", "", ENCODING_UTF8},
        {"\xEF\xBB\xBF"
         "abc",
         "abc", ENCODING_UTF8},
        {"ab", "ab", ENCODING_UTF8},
        {"abcd", "abcd", ENCODING_UTF8},
        {"caf\xC3\xA9!", "caf\\u00E9!", ENCODING_UTF8},
        {std::string("a\0b\0", 4), "ab", ENCODING_UTF16LE},
        {std::string("\0a\0b", 4), "ab", ENCODING_UTF16BE},
        {std::string("ab\0c", 4), "\\u6162c", ENCODING_UTF16BE}, // third byte zero
        {std::string("\xFF\xFE"
                     "a\0b\0",
                     6),
         "ab", ENCODING_UTF16LE},
        {std::string("\xFE\xFF\0a\0b", 6), "ab", ENCODING_UTF16BE},
        {std::string("\xFF\xFE", 2), "", ENCODING_UTF16LE},
        {std::string("\xFF\xFE"
                     "a\0b",
                     5),
         "a", ENCODING_UTF16LE}, // odd last byte dropped
        {std::string("\xFF\xFE\xE9\0\x3D\xD8\x00\xDE", 8), "\\u00E9\\uD83D\\uDE00",
         ENCODING_UTF16LE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(wide(c.bytes)));
        set_text_encoding(0);
        write_file("t.txt", c.bytes);
        EXPECT_EQ(load("t.txt"), c.text);
        EXPECT_EQ(text_encoding(), c.encoding);
    }
}

TEST_F(TextFileTest, UTF8DecodingStopsAtAZeroByte) {
    write_file("t.txt", std::string("abcd\0efg", 8)); // bytes 1 and 3 non-zero: UTF-8
    EXPECT_EQ(load("t.txt"), "abcd");
}

TEST_F(TextFileTest, ReadErrorsNameThePath) {
    EXPECT_EQ(load("missing.zfet"),
              "error: Error: cannot open the file \"" + dir + "missing.zfet\".");
    EXPECT_EQ(text_encoding(), ENCODING_UTF8);
}

TEST_F(TextFileTest, FileLargerThanTheFreeStackIsRefusedBeforeReading) {
    // The byte string alone would pass the end of a stack of 10000 words.
    write_file("big.txt", std::string(60000, 'x'));
    Word* base = stack_array();
    Word* end = base + stack_words();
    for (Word* p = base; p < end; ++p)
        *p = 0xDEADBEEF;
    Word* top = load_text_file(wide(dir + "big.txt").c_str(), base);
    ASSERT_TRUE(is_error_header(base[0]));
    EXPECT_EQ(narrow(error_text(base)),
              "Error: the file \"" + dir + "big.txt\" is too large to load.");
    // Nothing of the file reached the stack beyond the error value.
    for (Word* p = top; p < end; ++p)
        ASSERT_EQ(*p, 0xDEADBEEF) << (p - base);
}

TEST_F(TextFileTest, UTF8FileWhoseDecodedTextDoesNotFitIsRefused) {
    // 30000 bytes fit as bytes (7500 words) but not decoded beside them.
    write_file("big.txt", std::string(30000, 'x'));
    EXPECT_EQ(load("big.txt"),
              "error: Error: the file \"" + dir + "big.txt\" is too large to load.");
    // A text that fits loads whole.
    write_file("fits.txt", std::string(12000, 'y'));
    EXPECT_EQ(load("fits.txt"), std::string(12000, 'y'));
}

TEST_F(TextFileTest, SavesInTheEncodingOfTheLastLoad) {
    struct Case {
        std::string loaded;
        std::string saved; // the bytes of saving "h\u00E9"
    } cases[] = {
        {"abcd", "h\xC3\xA9"},
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         std::string("\xFF\xFEh\0\xE9\0", 6)},
        {std::string("a\0b\0", 4), std::string("\xFF\xFEh\0\xE9\0", 6)},
        {std::string("\0a\0b", 4), std::string("\xFE\xFF\0h\0\xE9", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(wide(c.loaded)));
        write_file("in.txt", c.loaded);
        load("in.txt");
        int loaded_as = text_encoding();
        ASSERT_TRUE(save("out.txt", u"h\u00E9"));
        EXPECT_EQ(read_file("out.txt"), c.saved);
        // The saved file reads back as the same text in the same encoding.
        EXPECT_EQ(load("out.txt"), "h\\u00E9");
        EXPECT_EQ(text_encoding(), loaded_as);
    }
}

TEST_F(TextFileTest, ATextBeginningWithTheMarkCharacterKeepsItThroughSaveAndLoad) {
    // Each file loads as a text that begins with U+FEFF; saved in the
    // encoding it was read in and loaded again, the character is still there.
    struct Case {
        std::string loaded;
        int encoding;
    } cases[] = {
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "ab",
         ENCODING_UTF8},
        {"\xEF;\xBF"
         "ab",
         ENCODING_UTF8}, // the lenient decoder reads U+FEFF here too
        {std::string("\xFF\xFE\xFF\xFEx\0", 6), ENCODING_UTF16LE},
        {std::string("\xFE\xFF\xFE\xFF\0x", 6), ENCODING_UTF16BE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(wide(c.loaded)));
        write_file("in.txt", c.loaded);
        std::string text = load("in.txt");
        ASSERT_EQ(text.substr(0, 6), "\\uFEFF");
        ASSERT_EQ(text_encoding(), c.encoding);
        std::u16string chars = u"\xFEFF" + wide(text.substr(6));
        ASSERT_TRUE(save("out.txt", chars));
        EXPECT_EQ(load("out.txt"), text);
        EXPECT_EQ(text_encoding(), c.encoding);
    }
    // A UTF-8 text without the character still gets no mark.
    write_file("in.txt", "abcd");
    load("in.txt");
    ASSERT_TRUE(save("out.txt", u"x\xFEFF"));
    EXPECT_EQ(read_file("out.txt"), "x\xEF\xBB\xBF");
}

TEST_F(TextFileTest, TheCharacter0SavedAsUTF8LoadsBack) {
    // C0 80 and C0 C0 both load as the character 0 (the decoder does not
    // check continuation bytes); a zero byte would end the text on loading.
    write_file("in.txt", "ab\xC0\x80"
                         "cd\xC0\xC0"
                         "e");
    ASSERT_EQ(load("in.txt"), "ab\\u0000cd\\u0000e");
    ASSERT_TRUE(save("out.txt", std::u16string(u"ab\0cd\0e", 7)));
    EXPECT_EQ(read_file("out.txt"), "ab\xC0\x80"
                                    "cd\xC0\x80"
                                    "e");
    EXPECT_EQ(load("out.txt"), "ab\\u0000cd\\u0000e");
}

TEST_F(TextFileTest, EmptyUTF16TextSavesAsTheMarkAlone) {
    write_file("in.txt", std::string("\0a\0b", 4));
    load("in.txt");
    ASSERT_TRUE(save("out.txt", u""));
    EXPECT_EQ(read_file("out.txt"), "\xFE\xFF");
    EXPECT_EQ(load("out.txt"), "");
}

TEST_F(TextFileTest, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
    write_file("doc.zfet", "old text that is longer than the new one");
    ASSERT_TRUE(save("doc.zfet", u"new"));
    EXPECT_EQ(read_file("doc.zfet"), "new");
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"doc.zfet"});
}

TEST_F(TextFileTest, FailedSaveLeavesTheOldFileWhole) {
    write_file("doc.zfet", "1+1");
    // Writes past 100 bytes fail, so the save fails in the middle of writing.
    rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 100;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool saved = save("doc.zfet", std::u16string(5000, u'z'), &error);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "Error: cannot save the file \"" + dir + "doc.zfet\".");
    EXPECT_EQ(read_file("doc.zfet"), "1+1");
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"doc.zfet"});
}

// The file calls with one step made to fail: the nth call of that step
// fails with the error number, every other call is the system's. Writes take
// at most 4 bytes each, so that a save makes several.
enum class Step { none, open, read, write, fchmod, fsync, close, rename };
struct Fault {
    Step step = Step::none;
    int nth = 1;
    int error = EIO;
    std::function<void()> before_read; // runs before the first read
};
Fault fault;
int calls_of_step = 0;

bool fails(Step step) {
    if (fault.step != step || ++calls_of_step != fault.nth) return false;
    errno = fault.error;
    return true;
}
const file_calls faulty_calls = {
    [](const char* p, int f, mode_t m) {
        return fails(Step::open) ? -1 : system_file_calls().open(p, f, m);
    },
    [](int fd, void* b, std::size_t n) -> ssize_t {
        if (fault.before_read) std::exchange(fault.before_read, nullptr)();
        return fails(Step::read) ? -1 : system_file_calls().read(fd, b, n);
    },
    [](int fd, const void* b, std::size_t n) -> ssize_t {
        return fails(Step::write) ? -1
                                  : system_file_calls().write(fd, b, std::min<std::size_t>(n, 4));
    },
    [](int fd, struct stat* st) { return system_file_calls().fstat(fd, st); },
    [](int fd, mode_t m) { return fails(Step::fchmod) ? -1 : system_file_calls().fchmod(fd, m); },
    [](int fd) { return fails(Step::fsync) ? -1 : system_file_calls().fsync(fd); },
    [](int fd) {
        // A close that fails still releases the descriptor.
        int r = system_file_calls().close(fd);
        return fails(Step::close) ? -1 : r;
    },
    [](const char* a, const char* b) {
        return fails(Step::rename) ? -1 : system_file_calls().rename(a, b);
    },
    [](const char* p) { return system_file_calls().unlink(p); },
};

class FileFaultTest : public TextFileTest {
  protected:
    void SetUp() override {
        TextFileTest::SetUp();
        fault = Fault{};
        calls_of_step = 0;
        set_file_calls(&faulty_calls);
    }
    void TearDown() override {
        set_file_calls(nullptr);
        TextFileTest::TearDown();
    }
};

TEST_F(FileFaultTest, ASaveThatFailsAtAnyStepLeavesTheFileAsItWas) {
    const std::string original = "result; result = 1;\n";
    const std::u16string text = u"result; result = 2; # a longer text, written in many parts\n";
    struct Case {
        Step step;
        int nth;
        int error;
    } cases[] = {
        {Step::open, 1, EACCES}, {Step::write, 1, ENOSPC}, {Step::write, 2, ENOSPC},
        {Step::write, 14, EIO},  {Step::fchmod, 1, EPERM}, {Step::fsync, 1, EIO},
        {Step::close, 1, EIO},   {Step::rename, 1, EXDEV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.step)) + " call " + std::to_string(c.nth));
        write_file("doc.zfet", original);
        fault = Fault{c.step, c.nth, c.error, {}};
        calls_of_step = 0;
        std::string error;
        EXPECT_FALSE(save("doc.zfet", text, &error));
        EXPECT_EQ(calls_of_step, c.nth) << "the step was reached";
        EXPECT_EQ(error, "Error: cannot save the file \"" + dir + "doc.zfet\".");
        EXPECT_EQ(read_file("doc.zfet"), original);
        EXPECT_EQ(directory_entries(), std::vector<std::string>{"doc.zfet"});
    }
    // Through the same calls without a fault the save replaces the file.
    fault = Fault{};
    ASSERT_TRUE(save("doc.zfet", text));
    EXPECT_EQ(read_file("doc.zfet"), std::string(text.begin(), text.end()));
}

TEST_F(FileFaultTest, WhatCannotBeReadWholeGivesAnErrorValue) {
    ASSERT_EQ(mkdir((dir + "folder").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0666), 0);
    write_file("doc.zfet", "1 + 1");
    const std::string cannot_open = "error: Error: cannot open the file \"" + dir;
    const std::string cannot_read = "error: Error while reading the file \"" + dir;
    // A folder, and a FIFO that no one writes (it must not wait for one).
    EXPECT_EQ(load("folder"), cannot_open + "folder\".");
    EXPECT_EQ(load("fifo"), cannot_open + "fifo\".");
    // Unreadable: the open or a read fails.
    fault = Fault{Step::open, 1, EACCES, {}};
    EXPECT_EQ(load("doc.zfet"), cannot_open + "doc.zfet\".");
    fault = Fault{Step::read, 1, EIO, {}};
    calls_of_step = 0;
    EXPECT_EQ(load("doc.zfet"), cannot_read + "doc.zfet\".");
    // The file grows, or shrinks, after its size was taken.
    fault = Fault{};
    fault.before_read = [&] { std::ofstream(dir + "doc.zfet", std::ios::app) << " + 1"; };
    EXPECT_EQ(load("doc.zfet"), cannot_read + "doc.zfet\".");
    fault.before_read = [&] { std::ofstream(dir + "doc.zfet", std::ios::trunc) << "1"; };
    EXPECT_EQ(load("doc.zfet"), cannot_read + "doc.zfet\".");
    // And a file that stays as it is loads.
    EXPECT_EQ(load("doc.zfet"), "1");
}

TEST_F(TextFileTest, SaveIntoAMissingFolderFails) {
    std::string error;
    EXPECT_FALSE(save("no/such/folder.txt", u"x", &error));
    EXPECT_EQ(error, "Error: cannot save the file \"" + dir + "no/such/folder.txt\".");
}

TEST_F(TextFileTest, SaveThroughALinkReplacesTheLinkedFile) {
    write_file("real.txt", "old");
    ASSERT_EQ(symlink((dir + "real.txt").c_str(), (dir + "link.txt").c_str()), 0);
    ASSERT_TRUE(save("link.txt", u"new"));
    EXPECT_EQ(read_file("real.txt"), "new");
    char target[4096];
    ssize_t n = readlink((dir + "link.txt").c_str(), target, sizeof target);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(target, std::size_t(n)), dir + "real.txt");
}

TEST_F(TextFileTest, RelativePathsGetTheBaseDirectory) {
    set_base_directory(u"dir/");
    struct Case {
        std::u16string path;
        std::u16string full;
    } cases[] = {
        {u"x.zfet", u"dir/x.zfet"},       {u"sub\\x.zfet", u"dir/sub\\x.zfet"},
        {u"C:x.zfet", u"dir/C:x.zfet"},   {u"", u"dir/"},
        {u"C:\\x.zfet", u"C:\\x.zfet"},   {u"\\x.zfet", u"\\x.zfet"},
        {u"/tmp/x.zfet", u"/tmp/x.zfet"}, {u"|x", u"|x"},
        {u"a:b:/c", u"dir/a:b:/c"}, // only the first ':' decides
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::u16string(full_path(c.path.c_str())), c.full) << narrow(c.path);
    }
}

TEST_F(TextFileTest, LoadResolvesARelativePathAgainstTheBaseDirectory) {
    write_file("x.zfet", "2*3");
    set_base_directory(wide(dir).c_str());
    Word* top = load_text_file(u"x.zfet", stack_array());
    const Word* v = stack_array();
    EXPECT_EQ(value_back(top), v);
    ASSERT_TRUE(is_string(v));
    EXPECT_EQ(narrow(std::u16string(string_chars(v), string_length(v))), "2*3");
}

std::string console(const std::u16string& text, bool unix_lines) {
    std::FILE* f = std::tmpfile();
    write_console_text(f, text.c_str(), unix_lines);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;)
        out += char(c);
    std::fclose(f);
    return out;
}

TEST(ConsoleText, IsUTF8WithSurrogatePairsJoined) {
    EXPECT_EQ(console(u"a\u00E9\u20AC", false), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(console(u"\U0001F600", false), "\xF0\x9F\x98\x80");
    EXPECT_EQ(console(u"x\xD800y\xDC00", false), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
    std::u16string long_text(3000, u'\u00E9'); // more than one buffer's worth
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += "\xC3\xA9";
    EXPECT_EQ(console(long_text, false), expected);
}

TEST(ConsoleText, UnixLinesTurnCarriageReturnLineFeedIntoLineFeed) {
    EXPECT_EQ(console(u"a\r\nb\rc\n", true), "a\nb\rc\n");
    EXPECT_EQ(console(u"a\r\nb", false), "a\r\nb");
}

TEST(ConsoleText, CountedTextGoesOnPastTheCharacter0) {
    const char16_t text[] = u"a\0b\r\n\xD83D\xDE00";
    std::FILE* f = std::tmpfile();
    write_console_text(f, text, 7, true);
    write_console_text(f, text, 6, false); // a pair cut by the end is not joined
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;)
        out += char(c);
    std::fclose(f);
    EXPECT_EQ(out,
              std::string("a\0b\n\xF0\x9F\x98\x80", 8) + std::string("a\0b\r\n\xEF\xBF\xBD", 8));
}

} // namespace
} // namespace zfet
