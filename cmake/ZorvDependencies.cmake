# Every outside dependency is found here, once. A missing one stops
# configure with the Debian package that provides it (scripts/setup installs them all).

include(FindPkgConfig)

macro(zorv_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found: install the Debian package '${package}' (scripts/setup installs every dependency)")
  endif()
endmacro()

find_package(PkgConfig)
zorv_require(PKG_CONFIG_FOUND "pkg-config" "pkg-config")

find_package(GTest QUIET)
zorv_require(GTest_FOUND "GoogleTest" "libgtest-dev libgmock-dev")
find_package(benchmark QUIET)
zorv_require(benchmark_FOUND "Google Benchmark" "libbenchmark-dev")
find_package(Threads REQUIRED)

pkg_check_modules(JSONCPP QUIET IMPORTED_TARGET jsoncpp)
zorv_require(JSONCPP_FOUND "JsonCpp" "libjsoncpp-dev")
pkg_check_modules(TINYXML QUIET IMPORTED_TARGET tinyxml)
zorv_require(TINYXML_FOUND "TinyXML" "libtinyxml-dev")
pkg_check_modules(SOUNDTOUCH QUIET IMPORTED_TARGET soundtouch)
zorv_require(SOUNDTOUCH_FOUND "SoundTouch" "libsoundtouch-dev")
# Debian ships only the shared float build; its flags define kiss_fft_scalar=float.
pkg_check_modules(KISSFFT QUIET IMPORTED_TARGET kissfft-float)
zorv_require(KISSFFT_FOUND "KissFFT" "libkissfft-dev")
pkg_check_modules(GLOG QUIET IMPORTED_TARGET libglog)
zorv_require(GLOG_FOUND "glog" "libgoogle-glog-dev")
pkg_check_modules(CURL QUIET IMPORTED_TARGET libcurl)
zorv_require(CURL_FOUND "libcurl" "libcurl4-openssl-dev")
pkg_check_modules(OPENSSL QUIET IMPORTED_TARGET openssl)
zorv_require(OPENSSL_FOUND "OpenSSL" "libssl-dev")
pkg_check_modules(UNWIND QUIET IMPORTED_TARGET libunwind)
zorv_require(UNWIND_FOUND "libunwind" "libunwind-dev")
pkg_check_modules(JACK QUIET IMPORTED_TARGET jack)
zorv_require(JACK_FOUND "JACK" "libjack-jackd2-dev")

add_library(zorv::jsoncpp ALIAS PkgConfig::JSONCPP)
add_library(zorv::tinyxml ALIAS PkgConfig::TINYXML)
add_library(zorv::soundtouch ALIAS PkgConfig::SOUNDTOUCH)
add_library(zorv::kissfft ALIAS PkgConfig::KISSFFT)
add_library(zorv::glog ALIAS PkgConfig::GLOG)
add_library(zorv::curl ALIAS PkgConfig::CURL)
add_library(zorv::openssl ALIAS PkgConfig::OPENSSL)
add_library(zorv::unwind ALIAS PkgConfig::UNWIND)
add_library(zorv::jack ALIAS PkgConfig::JACK)

find_package(JUCE 7.0.5 CONFIG QUIET)
zorv_require(JUCE_FOUND "JUCE 7.0.5" "juce-modules-source")

# JUCE's module targets compile the module sources into every target that
# links them. zorv_juce compiles them once (per build folder, so once per set
# of flags) and hands the include paths and definitions on. Only libraries
# outside the DSP link it. Like our own code, it keeps its assertions in
# optimised test builds (a failed jassert is logged, not fatal). juce_events
# brings the message loop (MessageManager, callAsync); it needs no display.
add_library(zorv_juce STATIC)
target_link_libraries(zorv_juce PRIVATE juce::juce_core juce::juce_audio_basics juce::juce_events)
set(ZORV_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_events=1
)
target_compile_definitions(zorv_juce PUBLIC ${ZORV_JUCE_DEFINITIONS})
target_include_directories(zorv_juce SYSTEM PUBLIC
    $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(zorv_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
set_target_properties(zorv_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
