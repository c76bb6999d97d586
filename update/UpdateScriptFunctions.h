// The native functions "update_config", "update_src_folder", "update_des_folder",
// "update_cmy_name" and "copy_folder", registered with the script runtime at start.
#pragma once

// True once they are registered; calling it keeps them in the program.
bool UpdateScriptFunctionsRegistered();
