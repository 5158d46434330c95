# One interface target that every library, program and test links: the language
# standard, the warnings and Qt's strictness switches.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_options(project_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
target_compile_definitions(project_options INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS)
if(CHENGYING_WERROR)
    target_compile_options(project_options INTERFACE -Werror)
    target_compile_definitions(project_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(CHENGYING_SANITIZE)
    target_compile_options(project_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# Domain libraries also refuse implicit conversions from char*: every literal
# there says whether it is Latin-1 or Unicode.
add_library(domain_options INTERFACE)
target_link_libraries(domain_options INTERFACE project_options)
target_compile_definitions(domain_options INTERFACE QT_NO_CAST_FROM_ASCII)
