# Warnings are errors (KVF_WERROR, on by default) for the project's own code; Qt and GoogleTest headers come in as system includes.
function(kvf_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
  if(KVF_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
