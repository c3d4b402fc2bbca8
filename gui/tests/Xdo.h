// Playing the user from outside with xdotool, for the tests with a window manager.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>

// What `xdotool ARGS` writes; empty when it fails.
inline std::string Xdo(const std::string& strArgs) {
    std::string strOut;
    if (FILE* pipe = popen((std::string(ZELKOR_XDOTOOL) + " " + strArgs + " 2>/dev/null").c_str(), "r")) {
        char buf[256];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
            strOut.append(buf, n);
        pclose(pipe);
    }
    return strOut;
}

// Id of this process's visible top-level window whose title begins with strTitle, 0 for none.
inline unsigned long WindowId(const std::string& strTitle) {
    std::istringstream ids(Xdo("search --onlyvisible --pid " + std::to_string(getpid())));
    for (unsigned long nId; ids >> nId;)
        if (Xdo("getwindowname " + std::to_string(nId)).rfind(strTitle, 0) == 0)
            return nId;
    return 0;
}
