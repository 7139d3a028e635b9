# JUCE, compiled once into virelo_juce. Debian's modules are used with the system
# libFLAC, libpng, libjpeg and zlib; the audio-device modules are never built.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VIRELO_FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(VIRELO_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(VIRELO_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(VIRELO_ZLIB REQUIRED IMPORTED_TARGET zlib)

add_library(virelo_juce STATIC)
target_link_libraries(virelo_juce
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
        juce::juce_gui_basics juce::juce_audio_basics juce::juce_audio_formats juce::juce_cryptography
    PUBLIC
        PkgConfig::VIRELO_FLAC PkgConfig::VIRELO_PNG PkgConfig::VIRELO_JPEG PkgConfig::VIRELO_ZLIB)
# JUCE's recommended configuration flags are left out: they only add "-g -O0" to Debug and "-O3" to Release
# builds, after and over the build's own flags (the sanitizer build's "-O1 -g1" became "-O1 -g1 -g -O0").
target_compile_definitions(virelo_juce PUBLIC
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
# A debug build of JUCE prints its version on the standard error as any program starts; the programs' own first line
# there is theirs (a window program started without a display says why in one line). Only JUCE's core file reads the
# switch, so it is given to that file alone (the definitions the programs see stay as they are).
get_target_property(VIRELO_JUCE_CORE_SOURCES juce::juce_core INTERFACE_SOURCES)
list(FILTER VIRELO_JUCE_CORE_SOURCES INCLUDE REGEX "juce_core/juce_core\\.cpp$")
set_property(SOURCE ${VIRELO_JUCE_CORE_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
# Users see the module headers and the module definitions, but not the module sources.
target_include_directories(virelo_juce SYSTEM INTERFACE $<TARGET_PROPERTY:virelo_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(virelo_juce INTERFACE $<TARGET_PROPERTY:virelo_juce,COMPILE_DEFINITIONS>)
set_target_properties(virelo_juce PROPERTIES VISIBILITY_INLINES_HIDDEN TRUE)
# JUCE is third-party code: no warnings of ours for it.
target_compile_options(virelo_juce PRIVATE -w)
# Under AddressSanitizer (its test build and the fuzz build) JUCE is compiled without the sanitizers and without
# the fuzzer's coverage: it is not the code under test, and that compiles it in less time. The ThreadSanitizer build
# instruments it, since a race is seen only between accesses it instruments.
if(VIRELO_FUZZ OR VIRELO_SANITIZE MATCHES "address")
    target_compile_options(virelo_juce PRIVATE -fno-sanitize=all)
endif()
