# Third-party libraries from Debian, found through pkg-config. Included by the build
# and by the installed package configuration alike.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KUMO_EGL REQUIRED IMPORTED_TARGET GLOBAL egl)
# A window's GL on X11: GLX shows frames through shared memory. Its headers only (they
# sit in the default include path): the library is loaded when a window opens.
pkg_check_modules(KUMO_GLX REQUIRED glx)
pkg_check_modules(KUMO_X11 REQUIRED IMPORTED_TARGET GLOBAL x11)
pkg_check_modules(KUMO_GLES REQUIRED IMPORTED_TARGET GLOBAL glesv2)
pkg_check_modules(KUMO_TINYXML2 REQUIRED IMPORTED_TARGET GLOBAL tinyxml2)
# The store's property lists are read by expat, in one streaming pass.
pkg_check_modules(KUMO_EXPAT REQUIRED IMPORTED_TARGET GLOBAL expat)
pkg_check_modules(KUMO_ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
pkg_check_modules(KUMO_MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
pkg_check_modules(KUMO_XXHASH REQUIRED IMPORTED_TARGET GLOBAL libxxhash)
pkg_check_modules(KUMO_PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(KUMO_TIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)
pkg_check_modules(KUMO_WEBP REQUIRED IMPORTED_TARGET GLOBAL libwebp)
pkg_check_modules(KUMO_FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)
pkg_check_modules(KUMO_FONTCONFIG REQUIRED IMPORTED_TARGET GLOBAL fontconfig)
# libjpeg ships no pkg-config file.
find_package(JPEG REQUIRED)
pkg_check_modules(KUMO_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(KUMO_OPENAL REQUIRED IMPORTED_TARGET GLOBAL openal)
pkg_check_modules(KUMO_SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(KUMO_CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
