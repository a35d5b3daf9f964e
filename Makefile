# The two commands a newcomer needs:
#   make demo   installs what is missing, builds, and runs the host over the built-in signal
#   make test   installs what is missing, builds, and runs the test suite (normal build)
# make test-sanitize runs the same suite under AddressSanitizer + UndefinedBehaviorSanitizer.
# make test-threads builds the VST bundles and their two-thread test with ThreadSanitizer and runs it.
JOBS ?= $(shell nproc)
DEMO_OUT ?= demo-out

.PHONY: deps build demo test build-sanitize test-sanitize build-tsan test-threads bench clean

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

# Only the test program and the bundles it loads: the rest of the suite plays on one thread.
build-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Tsan -DTAMBLOR_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target test_two_threads

# Any race ThreadSanitizer reports fails the run (halt_on_error).
test-threads: build-tsan
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ./build-tsan/tests/threads/test_two_threads

bench: build
	@for b in build/bench/*/bench_*; do [ -x "$$b" ] && [ "$${b##*/}" != bench_peers ] && "$$b"; done; true
	@./build/bench/peers/bench_peers

clean:
	rm -rf build build-sanitize build-tsan $(DEMO_OUT)
