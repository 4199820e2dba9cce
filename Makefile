# The two commands: `make run` and `make check`. Both install what is missing first.
.PHONY: run check soak setup build bench format clean install

run:
	@scripts/run.sh

check:
	@scripts/check.sh

soak:
	@scripts/soak.sh

setup:
	@scripts/bootstrap.sh

build: setup
	cmake --preset default -DROTALY_BUILD_TESTS=ON >/dev/null
	cmake --build --preset default

# The desktop program, its launcher entry, icons and metainfo under PREFIX (default ~/.local).
PREFIX ?= $(HOME)/.local
install: setup
	cmake --preset default -DROTALY_BUILD_TESTS=OFF >/dev/null
	cmake --build --preset default --target rotaly-scheduling rotaly_icons
	cmake --install build/default --prefix "$(PREFIX)" --component desktop
	-update-desktop-database "$(PREFIX)/share/applications" 2>/dev/null
	-gtk-update-icon-cache -q -t "$(PREFIX)/share/icons/hicolor" 2>/dev/null

bench: build
	@bench/run.sh

format:
	find host service bench -name '*.cpp' -o -name '*.hpp' -o -name '*.h' | xargs -r clang-format -i
	cd ui && npx prettier --write .

clean:
	rm -rf build ui/dist
