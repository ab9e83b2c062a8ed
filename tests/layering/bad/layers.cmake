# Two layers: low, and high above it, which orders its folders base < top.
set(layers "low;high")
set(layer_low_dir "${SOURCE_ROOT}/low")
set(layer_low_below "")
set(layer_low_order "")
set(layer_high_dir "${SOURCE_ROOT}/high")
set(layer_high_below "low")
set(layer_high_order "base;top")
