# ASan + UBSan for the whole build, aborting on the first report. The engine's
# assertions of what cannot fail stay on here (NDEBUG undone), so that the
# sanitizer suites check them too.
if(QUILLMERE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -UNDEBUG)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
