# Velltax: `make run` and `make test` set up everything on a fresh Debian 12 machine (as root).
SHELL := /bin/bash
.DEFAULT_GOAL := run

BUILD_DIR := build
# Debian packages the build, the tests and the program need. The end-to-end tests run
# Xvfb without an authority file and WebKit without a session bus: no xauth, no dbus-x11.
DEB_PACKAGES := g++ cmake ninja-build pkg-config git \
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev libgtest-dev libcairo2-dev \
  libpoppler-glib-dev webkit2gtk-driver xvfb nodejs npm

.PHONY: run test deps debs npm-deps page host test-host test-page test-e2e clean

deps: debs npm-deps

# Install only what is missing; apt-get update runs only when something is.
debs:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  if [ "$$p" = nodejs ] || [ "$$p" = npm ]; then command -v $${p/nodejs/node} >/dev/null 2>&1 && continue; fi; \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  export DEBIAN_FRONTEND=noninteractive; apt-get update && apt-get install -y --no-install-recommends $$missing; \
	fi

# npm ci only when the lock file is newer than the installed tree.
npm-deps: page/node_modules/.package-lock.json
page/node_modules/.package-lock.json: page/package-lock.json
	@node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)' || \
	  { echo "The page build needs Node.js 20.19 or newer; this machine has $$(node --version)." >&2; exit 1; }
	cd page && npm ci --no-audit --no-fund
	@touch $@

# The page is built again only when one of its sources changed.
PAGE_SOURCES := $(shell find page/src page/index.html page/package.json page/tsconfig.json page/vite.config.ts \
  -type f ! -name '*.test.ts' ! -name '*.test.tsx' 2>/dev/null)

page: dist/index.html

dist/index.html: page/node_modules/.package-lock.json $(PAGE_SOURCES)
	cd page && npm run build
	@touch $@

# The page is built first: its output is compiled into the program.
host: page
	cmake -S host -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) --parallel 2

run: debs host
	./$(BUILD_DIR)/velltax

# Further suites (packaging, for one) add themselves to TEST_SUITES from mk/*.mk.
TEST_SUITES := test-host test-page test-e2e

test: debs host
	$(MAKE) $(TEST_SUITES)

test-host:
	ctest --test-dir $(BUILD_DIR) --output-on-failure

test-page:
	cd page && npx vitest run

test-e2e:
	node --test --test-concurrency=1 e2e/

clean:
	rm -rf $(BUILD_DIR) dist

# Each further area of the build (packaging, benchmarks) keeps its targets in its own file.
include $(wildcard mk/*.mk)
