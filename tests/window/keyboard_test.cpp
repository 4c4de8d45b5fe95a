// The keys of the window on their way into the runtime's queues and the boxes.
#include <gtest/gtest.h>

#include <future>

#include "platform/driver_hooks.h"
#include "platform/machine_view.h"
#include "platform/platform.h"
#include "platform/window/keyboard.h"

namespace platform::window {
namespace {

class KeyRouterTest : public ::testing::Test {
protected:
    void SetUp() override { driver::reset_machine(); }
    void TearDown() override { driver::reset_machine(); }

    std::vector<int> scan_codes()
    {
        std::vector<int> codes;
        // The port repeats its last byte once the queue is empty.
        int last = -1;
        for (int i = 0; i < 300; ++i) {
            const int code = read_port(PORT_KEYBOARD_DATA);
            if (code == last || (last == -1 && code == 129)) {
                break;  // 129 before any byte was queued
            }
            codes.push_back(code);
            last = code;
        }
        return codes;
    }
    std::vector<Text> keys()
    {
        std::vector<Text> entries;
        Text entry;
        while (driver::take_key(entry)) {
            entries.push_back(entry);
        }
        return entries;
    }

    BoxDialogs boxes;
    KeyRouter router{boxes};
};

TEST_F(KeyRouterTest, DeliversMakeCodeAndEntryAtAPressAndTheBreakCodeAtARelease)
{
    router.press(103, 0, {}, false);  // up arrow
    router.release(103);
    router.press(42, 0, {true, false, false}, false);  // Shift
    router.press(30, U'A', {true, false, false}, false);
    router.release(30);
    router.release(42);
    EXPECT_EQ(scan_codes(), (std::vector<int>{72, 200, 42, 30, 158, 170}));
    EXPECT_EQ(keys(), (std::vector<Text>{Text{'\0', 72}, "A"}));
}

TEST_F(KeyRouterTest, AutoRepeatMakesAnEntryAtEveryPress)
{
    for (int i = 0; i < 3; ++i) {
        router.press(31, U's', {}, false);
    }
    router.release(31);
    // The port does not queue a make code again behind itself.
    EXPECT_EQ(scan_codes(), (std::vector<int>{31, 159}));
    EXPECT_EQ(keys(), (std::vector<Text>{"s", "s", "s"}));
}

TEST_F(KeyRouterTest, PauseHoldsTheGameAndCtrlBreakAsksItToEnd)
{
    router.press(LINUX_PAUSE, 0, {}, false);
    router.release(LINUX_PAUSE);
    EXPECT_TRUE(view::paused());
    EXPECT_TRUE(scan_codes().empty());
    EXPECT_TRUE(keys().empty());
    EXPECT_FALSE(view::end_requested());

    router.press(LINUX_PAUSE, 0, {false, true, false}, false);
    EXPECT_TRUE(view::end_requested());
}

TEST_F(KeyRouterTest, TheBreakKeysymAsksTheProgramToEnd)
{
    router.press(70, 0, {false, true, false}, true);
    EXPECT_TRUE(view::end_requested());
}

TEST_F(KeyRouterTest, ABoxThatIsUpTakesThePresses)
{
    runtime::ErrorReport report;
    report.caption = "Unhandled Error #9";
    auto asked = std::async(std::launch::async, [&] { return boxes.ask_to_continue(report); });
    while (!boxes.shown()) {
        std::this_thread::yield();
    }
    router.press(30, U'a', {}, false);  // no button of the box: ignored
    EXPECT_TRUE(boxes.shown());
    router.press(21, U'y', {}, false);
    EXPECT_TRUE(asked.get());
    router.release(21);
    // The game saw neither press; the release passes, as the keyboard still sent it.
    EXPECT_EQ(scan_codes(), (std::vector<int>{149}));
    EXPECT_TRUE(keys().empty());
}

TEST_F(KeyRouterTest, AKeycodeThatNoKeyboardHasTypesItsCharacterOnTheKeyOfItsLetter)
{
    router.press(0, U'ä', {}, false);
    router.release(0);
    router.press(0, U'€', {}, false);  // no key types it: dropped
    router.release(0);
    EXPECT_EQ(scan_codes(), (std::vector<int>{30, 158}));
    EXPECT_EQ(keys(), (std::vector<Text>{"\x84"}));
}

TEST_F(KeyRouterTest, KeysHeldWhenTheWindowLosesTheKeyboardGoUp)
{
    router.press(105, 0, {}, false);
    router.press(103, 0, {}, false);
    router.release(103);
    router.release_all();
    router.release_all();
    EXPECT_EQ(scan_codes(), (std::vector<int>{75, 72, 200, 203}));
}

}  // namespace
}  // namespace platform::window
