# Installing Velltax: the Debian package and the tests of the install.
#   make package        build/packages/velltax_<version>_<arch>.deb
#   make test-install   a staged install (DESTDIR) of the build: layout, desktop files, where
#                       the shipped copy is found
#   make test-package   builds the package, installs it with dpkg (root), opens the installed
#                       program under Xvfb, removes the package

# Validators of the desktop files, dpkg-shlibdeps for the package's library dependencies,
# and what the package test watches the installed program and its window with.
DEB_PACKAGES += desktop-file-utils appstream dpkg-dev inotify-tools x11-utils

# Both take seconds once the build is there; like the other suites they use the build as it is.
TEST_SUITES += test-install test-package

.PHONY: package test-install test-package

# One package file at a time, so the test knows which one it installs.
cpack_deb = cd $(BUILD_DIR) && rm -f packages/velltax_*.deb && cpack -G DEB

package: debs host
	$(cpack_deb)

test-install:
	VELLTAX_BUILD_DIR=$(BUILD_DIR) node --test --test-concurrency=1 packaging/tests/install.test.mjs

# The package is installed machine-wide: two checkouts testing at once take turns.
test-package:
	$(cpack_deb)
	VELLTAX_BUILD_DIR=$(BUILD_DIR) flock /tmp/velltax-package-test.lock node --test --test-concurrency=1 packaging/tests/deb.test.mjs
