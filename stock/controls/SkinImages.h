// The controls' skin images (generated at build time) become resources of the program here.
#pragma once

// Registers them once; every class that loads one of them by id calls it first.
void RegisterSkinImages();
