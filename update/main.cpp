// The updater program "update".
#include "update/UpdateApp.h"

CUpdateApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
