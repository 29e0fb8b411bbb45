# Installing Velltax: the staged-install tests (part of `make test`) and the Debian package.
#   make package        build/packages/velltax_<version>_<arch>.deb
#   make test-package   builds it, installs it with dpkg, opens the installed program, removes it

# Validators of the desktop files, dpkg-shlibdeps for the package's library dependencies,
# and what the package test watches the installed program with.
DEB_PACKAGES += desktop-file-utils appstream dpkg-dev strace x11-utils

TEST_SUITES += test-install

.PHONY: package test-install test-package

test-install:
	node --test --test-concurrency=1 packaging/tests/install.test.mjs

package: debs host
	cd $(BUILD_DIR) && cpack -G DEB

# Not in `make test`: it needs root and changes the machine's package database.
test-package: package
	node --test --test-concurrency=1 packaging/tests/deb.test.mjs
