# The user's verbs. `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
RUN_ARGS ?=
# Where `make install` puts the program: the user's own prefix, so no root is needed and the
# desktop lists the game (~/.local/share/applications).
PREFIX ?= $(HOME)/.local

RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench

.PHONY: run test bench deps build clean sheet install

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DKUMO_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# A window when there is a display, else a headless run of 10 s of the virtual clock (the
# loading scene, then the home screen); the last frame goes to build/run/.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(RELEASE_DIR)/ios-app/kumo-cats --capture build/run $(RUN_ARGS) || \
	  { echo "No usable window: running headless instead"; \
	    ./$(RELEASE_DIR)/ios-app/kumo-cats --headless --frames 600 --capture build/run $(RUN_ARGS); }; \
	else \
	  echo "No display found: running headless for 600 frames"; \
	  ./$(RELEASE_DIR)/ios-app/kumo-cats --headless --frames 600 --capture build/run $(RUN_ARGS); \
	fi

# bin/kumo-cats, its bundle in share/kumo-cats/, its desktop entry and icon; the engine's
# headers, library and CMake package beside them.
install: build
	cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"
	@if command -v update-desktop-database >/dev/null 2>&1; then \
	  update-desktop-database "$(PREFIX)/share/applications" || true; fi
	@if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$(PREFIX)/share/icons/hicolor/index.theme" ]; then \
	  gtk-update-icon-cache -q "$(PREFIX)/share/icons/hicolor" || true; fi

test: deps
	cmake -S . -B $(TEST_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DKUMO_SANITIZE=ON -DKUMO_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DKUMO_BUILD_TESTS=OFF -DKUMO_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	./$(BENCH_DIR)/bench/kumo-bench --benchmark_counters_tabular=true
	scripts/bench-app $(BENCH_DIR)/ios-app/kumo-cats
	scripts/bench-frames $(BENCH_DIR)
	scripts/bench-bundle

# A contact sheet of every frame and layout of the bundle, in build/sheet/.
sheet: build
	scripts/contact-sheet $(RELEASE_DIR) build/sheet

clean:
	rm -rf build
