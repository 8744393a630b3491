// A logger the USB layer found but could not open for a reason the user can mend adds what
// to do to the message; any other failure leaves the message as it was.
#include "device/UsbDriverState.h"
#include "i18n/Messages.h"
#include "recordings/LoggerDownload.h"

#include <gtest/gtest.h>

TEST(UsbDriverState, AdviceFollowsTheMessageOnlyWhenTheUserCanMendIt) {
    struct Case {
        UsbDriverState state;
        const char* advice;
    } cases[] = {
        {UsbDriverState::Usable, nullptr},
        {UsbDriverState::NoDriver, kMsgNoWinUsbDriver},
        {UsbDriverState::InUse, kMsgLoggerInUse},
    };
    for (const Case& c : cases) {
        SetLastOpenDriverState(c.state);
        if (c.advice)
            EXPECT_STREQ(UsbDriverAdvice(), c.advice);
        else
            EXPECT_EQ(UsbDriverAdvice(), nullptr);
        const wxString shown = LoggerFailureMessage(0);
        if (c.advice)
            EXPECT_TRUE(shown.EndsWith("\n" + wxString::FromUTF8(c.advice))) << shown;
        else
            EXPECT_EQ(shown.Find('\n'), wxNOT_FOUND) << shown;
        // A code the logger gave is the logger's own failure: no advice about drivers.
        EXPECT_EQ(LoggerFailureMessage(7).Find('\n'), wxNOT_FOUND);
    }
    SetLastOpenDriverState(UsbDriverState::Usable);
}
