// Whether an OpenGL or WGL extension string names an extension: the list is separated by
// spaces, and a name counts only whole (WGL_EXT_swap_control is not in
// "WGL_EXT_swap_control_tear").
#pragma once

#include <cstring>

inline bool ListsExtension(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
