// Floating point on purpose, built without the library's flags: the check
// for floating point in the library must find it here.
double float_probe_scale(double x, int k) {
    return x * k + 0.5;
}
