// Program entry: the application object runs the process.
#include "VelmoraApp.h"

// The one application object, constructed before anything else.
CVelmoraApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
