# The host under the sanitizers: its GTK-free rooms and their unit tests built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in build/sanitize, and three libFuzzer targets
# (a page message to its reply; a solver's output to its reply; a save's journal through its
# reading), seeded from the shipped templates. `make fuzz` builds them; `make test` runs the unit
# tests there once and each fuzzer for FUZZ_SECONDS (the journal's, a small reader, for
# JOURNAL_FUZZ_SECONDS).
DEB_PACKAGES += clang libclang-rt-14-dev
# Absolute: the message fuzzer works inside a folder of its own.
SANITIZE_DIR := $(abspath $(BUILD_DIR)/sanitize)
FUZZ_SECONDS ?= 20
JOURNAL_FUZZ_SECONDS ?= 10
FUZZERS := message:$(FUZZ_SECONDS) solver_output:$(FUZZ_SECONDS) journal:$(JOURNAL_FUZZ_SECONDS)

.PHONY: fuzz test-sanitize test-fuzz

fuzz:
	CC=clang CXX=clang++ cmake -S host -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DVELLTAX_SANITIZE=ON -DVELLTAX_WITH_SHELL=OFF -DVELLTAX_WITH_STANDIN=OFF
	cmake --build $(SANITIZE_DIR) --parallel 2
	node host/fuzz/seeds.mjs $(SANITIZE_DIR)/seeds/message $(SANITIZE_DIR)/seeds/solver_output $(SANITIZE_DIR)/seeds/journal

test-sanitize: fuzz
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SANITIZE_DIR) --output-on-failure

# Each fuzzer grows its corpus in build/sanitize/corpus and starts from the seeds and that corpus.
test-fuzz: fuzz
	@for entry in $(FUZZERS); do \
	  f=$${entry%%:*}; seconds=$${entry##*:}; \
	  mkdir -p $(SANITIZE_DIR)/corpus/$$f; \
	  echo "fuzzing $$f for $$seconds s"; \
	  if $(SANITIZE_DIR)/fuzz/velltax_fuzz_$$f -max_total_time=$$seconds -max_len=65536 -timeout=10 \
	    -rss_limit_mb=4096 -artifact_prefix=$(SANITIZE_DIR)/ \
	    $(SANITIZE_DIR)/corpus/$$f $(SANITIZE_DIR)/seeds/$$f >$(SANITIZE_DIR)/fuzz-$$f.log 2>&1; then \
	    grep '^Done' $(SANITIZE_DIR)/fuzz-$$f.log; \
	  else \
	    tail -n 60 $(SANITIZE_DIR)/fuzz-$$f.log; exit 1; \
	  fi; \
	done

TEST_SUITES += test-sanitize test-fuzz
