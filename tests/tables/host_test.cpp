// The minimal host and the choice of the current host.
#include <gtest/gtest.h>

#include <string>

#include "engine/api.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"

namespace zfet {
namespace {

// Calls a MinimalHost directly and checks its answers, with the engine's value stack as the memory
// it may write to. Start-up runs before each test, so stack_array() is ready to use. The last test
// leaves the member alone and changes the engine's shared choice of host, which it has to put back
// for the tests that follow.
class Host : public ::testing::Test {
  protected:
    void SetUp() override { engine::start(STACK_MIN_WORDS); }
    MinimalHost host;
};

TEST_F(Host, AnswersOkAndKnowsNoOutsider) {
    EXPECT_TRUE(host.message_box(u"Warning", u"Go on?", true));
    EXPECT_TRUE(host.message_box(u"Warning", u"Done.", false));

    lchar chain[8];
    lstring time = lchar_in_place(chain, 8, u"time", u"test");
    EXPECT_EQ(host.outsider_id(time.start, time.end), 0u);
    EXPECT_EQ(host.outsider_id(time.start, nullptr), 0u);
}

TEST_F(Host, OutsiderValueIsTheUnrecognisedError) {
    for (Word id : {Word(0), Word(512), Word(0xFFFFFFFF)}) {
        // Starting ten words up leaves room below the value for the marker word. The largest ID
        // must print as 4294967295 and not as -1, so IDs are formatted as unsigned.
        Word* top = stack_array() + 10;
        top[-1] = 0x12345678; // below the top: never touched
        Word* end = host.outsider_value(top, id);
        ASSERT_GT(end, top + 1);
        EXPECT_EQ(top[-1], 0x12345678u);
        // The top four bits of the header are 0 for an error. The trailer counts the words before
        // it: a 20-word value gives end - top = 21 and the trailer 0x20000014.
        EXPECT_EQ(top[0] >> 28, 0u) << "an error value";
        // One value, then its trailer.
        EXPECT_EQ(end[-1], 0x20000000u | Word(end - top - 1));
        const std::u16string expected = u"Software outsider ID = " +
                                        std::u16string(id == 0     ? u"0"
                                                       : id == 512 ? u"512"
                                                                   : u"4294967295") +
                                        u" is unrecognised.";
        ASSERT_NE(error_text(top), nullptr);
        EXPECT_EQ(std::u16string(error_text(top)), expected);
    }
}

TEST_F(Host, ApprovesEveryContainerWithoutWriting) {
    Word* out = stack_array();
    // A host that wrote a value at out would overwrite this marker.
    out[0] = 0xABCDEF01;
    EXPECT_TRUE(host.approve_container(out, nullptr, u"entry", false, true));
    EXPECT_TRUE(host.approve_container(out, nullptr, u"UIDT", true, false));
    EXPECT_EQ(out[0], 0xABCDEF01u);
}

struct RefusingHost : MinimalHost {
    bool approve_container(Word*, component*, const char16_t*, bool, bool) override {
        return false;
    }
};

TEST_F(Host, CurrentHostIsTheMinimalOneUnlessSet) {
    EXPECT_NE(dynamic_cast<MinimalHost*>(&engine_host()), nullptr);
    EXPECT_TRUE(engine_host().approve_container(nullptr, nullptr, u"x", false, true));
    RefusingHost refusing;
    set_engine_host(&refusing);
    EXPECT_EQ(&engine_host(), &refusing);
    EXPECT_FALSE(engine_host().approve_container(nullptr, nullptr, u"x", false, true));
    // The current host is held by address and refusing is a local, so it must be unset before the
    // test returns.
    set_engine_host(nullptr);
    EXPECT_NE(&engine_host(), &refusing);
    EXPECT_TRUE(engine_host().approve_container(nullptr, nullptr, u"x", false, true));
}

} // namespace
} // namespace zfet
