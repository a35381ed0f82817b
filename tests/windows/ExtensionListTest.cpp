// Reading an extension string: a name counts only whole, wherever it stands in the list.
#include <gtest/gtest.h>

#include "platform/windows/ExtensionList.h"

namespace {

TEST(WindowsExtensionList, NamesCountOnlyWhole)
{
    struct Case {
        const char* list;
        bool listed;
        const char* why;
    };
    // A plain substring search would wrongly accept the _tear and XWGL rows. The row listing _tear
    // before the real name also needs the search to go on after rejecting a partial match, instead
    // of giving up there.
    const Case cases[] = {
        {"WGL_EXT_swap_control", true, "alone"},
        {"WGL_ARB_pixel_format WGL_EXT_swap_control", true, "last"},
        {"WGL_EXT_swap_control WGL_ARB_pixel_format ", true, "first, with a trailing space"},
        {"WGL_EXT_swap_control_tear", false, "a longer name that begins with it"},
        {"WGL_EXT_swap_control_tear WGL_EXT_swap_control", true, "after a longer name that begins with it"},
        {"XWGL_EXT_swap_control", false, "a longer name that ends with it"},
        {"WGL_ARB_pixel_format", false, "absent"},
        {"", false, "empty"},
        {nullptr, false, "no list (a driver that answers none)"},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rest; its reason is printed.
    for (const Case& c : cases)
        EXPECT_EQ(ListsExtension(c.list, "WGL_EXT_swap_control"), c.listed) << c.why;
}

}  // namespace
