# Project-wide warning set; every target of ours calls this.
function(quillmere_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                                                 -Wcast-align -Wunused -Woverloaded-virtual -Wpedantic)
    endif()
endfunction()
