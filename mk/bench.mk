# `make bench`: the performance figures, each beside its baseline measured in the same run.
# Results on the console and in build/bench/results.md. Not part of `make test`: benchmarks
# fail on nothing. The bench programs build in their own folder, so the normal build never
# compiles them.

BENCH_BUILD_DIR := $(BUILD_DIR)/bench-build
# The window rows give their programs a session bus of their own.
DEB_PACKAGES += dbus-daemon

.PHONY: bench bench-build

bench-build: debs host
	cmake -S bench -B $(BENCH_BUILD_DIR) -G Ninja
	cmake --build $(BENCH_BUILD_DIR) -- -j2

bench: bench-build
	node bench/run.mjs
