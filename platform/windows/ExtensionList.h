// Whether an OpenGL or WGL extension string names an extension: the list is separated by
// spaces, and a name counts only whole (WGL_EXT_swap_control is not in
// "WGL_EXT_swap_control_tear").
#pragma once

inline bool ListsExtension(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    while (*list) {
        // Compare the name with the word that starts here, then go on past that word.
        const char* n = name;
        while (*n && *list == *n) {
            ++list;
            ++n;
        }
        if (!*n && (*list == ' ' || !*list))
            return true;
        while (*list && *list != ' ')
            ++list;
        while (*list == ' ')
            ++list;
    }
    return false;
}
