# The two commands: `make run` and `make check`. Both install what is missing first.
.PHONY: run check soak setup build bench format clean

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

bench: build
	@bench/run.sh

format:
	find host service bench -name '*.cpp' -o -name '*.hpp' -o -name '*.h' | xargs -r clang-format -i
	cd ui && npx prettier --write .

clean:
	rm -rf build ui/dist
