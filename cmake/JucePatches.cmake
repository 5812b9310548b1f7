# The project's JUCE patches (scripts/juce-patches/*.patch) must be in every
# build, also one against a JUCE given by hand: without them the shipping VST3
# keeps the framework's state-restore faults and shows the drum outputs as
# further main buses.
#
# A patch counts as applied to a tree when every line it adds is found in the
# file it patches.

file(GLOB BRAKKA_JUCE_PATCHES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/../scripts/juce-patches/*.patch")
list(SORT BRAKKA_JUCE_PATCHES)

# Sets out_var to TRUE when the patch's added lines are all in the tree whose
# "modules" folder is modules_root/modules.
function(brakka_juce_patch_is_applied patch modules_root out_var)
    file(STRINGS "${patch}" patch_lines)
    set(target "")
    set(result TRUE)

    foreach(line IN LISTS patch_lines)
        if(line MATCHES "^\\+\\+\\+ b/(.*)$")
            string(STRIP "${CMAKE_MATCH_1}" relative)
            set(target "${modules_root}/${relative}")
            if(NOT EXISTS "${target}")
                set(result FALSE)
                break()
            endif()
            file(READ "${target}" target_text)
        elseif(target AND line MATCHES "^\\+(.*)$")
            string(STRIP "${CMAKE_MATCH_1}" added)
            if(added)
                string(FIND "${target_text}" "${added}" found)
                if(found EQUAL -1)
                    set(result FALSE)
                    break()
                endif()
            endif()
        endif()
    endforeach()

    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Stops configuring, naming every patch an installed JUCE lacks.
function(brakka_require_juce_patches modules_root what)
    set(missing "")
    foreach(patch IN LISTS BRAKKA_JUCE_PATCHES)
        brakka_juce_patch_is_applied("${patch}" "${modules_root}" applied)
        if(NOT applied)
            get_filename_component(name "${patch}" NAME)
            list(APPEND missing "${name}")
        endif()
    endforeach()

    if(missing)
        list(JOIN missing ", " missing_text)
        message(FATAL_ERROR "${what} lacks the project's JUCE patches: ${missing_text} "
                            "(scripts/juce-patches). Apply them, or let scripts/fetch-juce.sh provide JUCE.")
    endif()
endfunction()

# Returns in out_var a JUCE source tree with every patch applied: the given one
# when it already has them all, else a copy owned by this build folder, patched
# with `patch` or `git apply`. Stops when neither tool is there.
function(brakka_patched_juce_source source_dir out_var)
    set(all_applied TRUE)
    foreach(patch IN LISTS BRAKKA_JUCE_PATCHES)
        brakka_juce_patch_is_applied("${patch}" "${source_dir}" applied)
        if(NOT applied)
            set(all_applied FALSE)
        endif()
    endforeach()

    if(all_applied)
        set(${out_var} "${source_dir}" PARENT_SCOPE)
        return()
    endif()

    set(copy "${CMAKE_BINARY_DIR}/juce-patched")
    set(stamp_text "${source_dir}")
    foreach(patch IN LISTS BRAKKA_JUCE_PATCHES)
        file(SHA256 "${patch}" patch_hash)
        string(APPEND stamp_text ";${patch_hash}")
    endforeach()

    set(stamp "${copy}/.brakka-patched")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" old_stamp)
        if(old_stamp STREQUAL stamp_text)
            set(${out_var} "${copy}" PARENT_SCOPE)
            return()
        endif()
    endif()

    find_program(BRAKKA_PATCH_PROGRAM patch)
    find_program(BRAKKA_GIT_PROGRAM git)

    message(STATUS "Brakka: copying ${source_dir} to ${copy} to apply the project's JUCE patches")
    file(REMOVE_RECURSE "${copy}")
    file(MAKE_DIRECTORY "${copy}")
    file(GLOB top_level LIST_DIRECTORIES true "${source_dir}/*")
    foreach(item IN LISTS top_level)
        get_filename_component(name "${item}" NAME)
        if(NOT name MATCHES "^(examples|docs|\\.git)$")
            file(COPY "${item}" DESTINATION "${copy}")
        endif()
    endforeach()

    foreach(patch IN LISTS BRAKKA_JUCE_PATCHES)
        get_filename_component(name "${patch}" NAME)
        brakka_juce_patch_is_applied("${patch}" "${copy}" applied)
        if(applied)
            continue()
        endif()

        if(BRAKKA_PATCH_PROGRAM)
            set(apply_command "${BRAKKA_PATCH_PROGRAM}" -s -p1 -i "${patch}")
        elseif(BRAKKA_GIT_PROGRAM)
            set(apply_command "${BRAKKA_GIT_PROGRAM}" apply -p1 "${patch}")
        else()
            message(FATAL_ERROR "The JUCE in ${source_dir} lacks ${name} (scripts/juce-patches), and neither "
                                "`patch` nor `git` was found to apply it to a copy.")
        endif()

        execute_process(COMMAND ${apply_command} WORKING_DIRECTORY "${copy}" RESULT_VARIABLE apply_result)
        brakka_juce_patch_is_applied("${patch}" "${copy}" applied)
        if(NOT apply_result EQUAL 0 OR NOT applied)
            message(FATAL_ERROR "Could not apply ${name} to the copy of ${source_dir} in ${copy}; "
                                "this JUCE may not be 8.0.6.")
        endif()
        message(STATUS "Brakka: applied ${name}")
    endforeach()

    file(WRITE "${stamp}" "${stamp_text}")
    set(${out_var} "${copy}" PARENT_SCOPE)
endfunction()
