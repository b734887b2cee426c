# What every platform layer's library is built with: the code the layers
# share (dos/common/layer.h).
function(console_rt_layer_common target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vectors.cpp)
endfunction()
