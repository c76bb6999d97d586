// The application object as the program runs it, with the program folder given on the command
// line ("--appdir DIR", first), so tests never write beside the binaries.
#include <vector>

#include "VelmoraApp.h"
#include "platform/AppDir.h"

CVelmoraApp theApp;

int main(int argc, char** argv) {
    std::vector<char*> args{argv[0]};
    int i = 1;
    if (argc > 2 && std::string_view(argv[1]) == "--appdir") {
        platform::SetAppDirOverride(CString(argv[2]));
        i = 3;
    }
    for (; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    return AfxWinMain(static_cast<int>(args.size()) - 1, args.data());
}
