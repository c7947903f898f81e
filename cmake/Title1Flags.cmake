# The language level, warnings, the warnings-as-errors switch and the sanitizer set-up of every
# title1 build: the native one (the top-level CMakeLists.txt) and the web one (hosts/web), which
# include this file so that the two cannot drift apart.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(TITLE1_WERROR "Treat warnings as errors (the project's scripts and CI turn it on)" OFF)
option(TITLE1_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_compile_options(-Wall -Wextra -Wpedantic)
if(TITLE1_WERROR)
    add_compile_options(-Werror)
endif()

# The checks of a sanitizer build and of the fuzz targets. The library's index checks catch an
# index that runs from one array of an object into the next (the pixels into the palette),
# which the address sanitizer cannot see.
set(TITLE1_SANITIZER_COMPILE_OPTIONS
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
    -D_GLIBCXX_ASSERTIONS)
set(TITLE1_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)
if(TITLE1_SANITIZE)
    add_compile_options(${TITLE1_SANITIZER_COMPILE_OPTIONS})
    add_link_options(${TITLE1_SANITIZER_LINK_OPTIONS})
endif()
