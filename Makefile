# The two commands a newcomer needs:
#   make demo   installs what is missing, builds, and runs the host over the built-in signal
#   make test   installs what is missing, builds, and runs the test suite (normal build)
# make test-sanitize runs the same suite under AddressSanitizer + UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc)
DEMO_OUT ?= demo-out

.PHONY: deps build demo test build-sanitize test-sanitize bench clean

deps:
	@bash scripts/deps

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

demo: build
	./build/tamblor demo $(DEMO_OUT)

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

build-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DTAMBLOR_BENCH=OFF
	cmake --build build-sanitize -j $(JOBS)

test-sanitize: build-sanitize
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-sanitize -j $(JOBS) --output-on-failure

bench: build
	@for b in build/bench/*/bench_*; do [ -x "$$b" ] && [ "$${b##*/}" != bench_peers ] && "$$b"; done; true
	@./build/bench/peers/bench_peers

clean:
	rm -rf build build-sanitize $(DEMO_OUT)
