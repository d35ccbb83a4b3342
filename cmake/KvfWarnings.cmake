# Warnings are errors for the project's own code; Qt and GoogleTest headers come in as system includes.
function(kvf_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Werror)
endfunction()
