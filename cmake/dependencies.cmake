# Third-party libraries, all from Debian packages (scripts/setup installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(CURL REQUIRED)

if(PP_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PP_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
# FFmpeg: video files (platform/video) and MJPEG camera frames (platform/camera).
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libswscale libavutil)
